// The table as the run reads it: the text rules applied block by block, the
// counted line reads and the characters dropped after each, the same however
// the bytes arrive (from memory, from a file, or read ahead of the run and
// then from the file), wherever a block or a read ends.
#include "convert/table_input.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// What the reads gave, in order: "R" and the stored characters of each read,
// "D" and the characters dropped after it.
struct ReadLog {
  std::string log;

  void line_read(std::string_view stored) { log.append("R").append(stored).append("|"); }
  void characters_dropped(std::string_view dropped) { log.append("D").append(dropped).append("|"); }
};

// The same reads, literally: the text rules over the whole table at once,
// then each read takes up to and including a line feed, at most one
// character less than the buffer, and two characters are dropped after it.
std::string literal_reads(std::string_view table) {
  std::string text;
  table = table.substr(0, table.find('\x1a'));
  for (std::size_t at = 0; at < table.size(); ++at) {
    if (!(table[at] == '\r' && at + 1 < table.size() && table[at + 1] == '\n')) {
      text += table[at];
    }
  }
  if (text.empty()) {
    return "";
  }
  std::string log;
  std::size_t next = 0;
  for (int read = 0; read < RECORD_COUNT; ++read) {
    const std::size_t line_feed = text.find('\n', next);
    const std::size_t end =
        std::min({line_feed == std::string::npos ? text.size() : line_feed + 1, next + LINE_BUFFER_SIZE - 1});
    log.append("R").append(text, next, end - next).append("|");
    next = end;
    const std::size_t dropped = std::min<std::size_t>(DISCARD_COUNT, text.size() - next);
    log.append("D").append(text, next, dropped).append("|");
    next += dropped;
  }
  return log;
}

// The reads of `table` whose first `ahead` bytes were read ahead of the run
// and the rest come from the file.
std::string reads_with_bytes_ahead(const TemporaryDirectory& directory, std::string_view table,
                                   std::size_t ahead) {
  write_file(directory / "t.txt", std::string(table.substr(ahead)));
  TableInput input;
  EXPECT_FALSE(host::open_for_reading(directory / "t.txt", input.file));
  input.unread_bytes = table.substr(0, ahead);
  ReadLog reads;
  read_record_lines(input, reads);
  close_table(input);
  EXPECT_FALSE(input.error);
  return reads.log;
}

std::string reads_in_memory(std::string_view table) {
  TableInput input;
  read_from_memory(input, table);
  ReadLog reads;
  read_record_lines(input, reads);
  return reads.log;
}

// Lines of characters that the text rules and the reads treat apart: line
// feeds, carriage returns alone and before line feeds, lines of none, one
// or two characters, and lines longer than a read; a control-Z late in some.
std::string random_table(std::mt19937& random) {
  std::string table;
  const int lines = std::uniform_int_distribution<int>(1, 300)(random);
  for (int line = 0; line < lines; ++line) {
    const int shape = std::uniform_int_distribution<int>(0, 9)(random);
    const int length = shape == 0   ? std::uniform_int_distribution<int>(1020, 2100)(random)
                       : shape == 1 ? std::uniform_int_distribution<int>(0, 2)(random)
                                    : std::uniform_int_distribution<int>(3, 60)(random);
    for (int k = 0; k < length; ++k) {
      const int pick = std::uniform_int_distribution<int>(0, 40)(random);
      table += pick == 0 ? '\r' : static_cast<char>('a' + pick % 26);
    }
    table += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "\r\n" : "\n";
  }
  if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
    table.insert(std::uniform_int_distribution<std::size_t>(0, table.size())(random), 1, '\x1a');
  }
  return table;
}

TEST(TableInput, ReadsAreTheSameHoweverTheBytesArrive) {
  std::mt19937 random(20261231);
  TemporaryDirectory directory;
  for (int round = 0; round < 60; ++round) {
    const std::string table = random_table(random);
    const std::string expected = literal_reads(table);
    ASSERT_EQ(expected, reads_in_memory(table)) << round;
    // The bytes read ahead end at each carriage return, just after it, and
    // at a few other places.
    std::vector<std::size_t> splits = {0, 1, table.size() / 2, table.size()};
    for (std::size_t at = table.find('\r'); at != std::string::npos && splits.size() < 12;
         at = table.find('\r', at + 1)) {
      splits.push_back(at);
      splits.push_back(at + 1);
    }
    for (const std::size_t ahead : splits) {
      ASSERT_EQ(expected, reads_with_bytes_ahead(directory, table, std::min(ahead, table.size())))
          << round << " " << ahead;
    }
  }
}

// A carriage return last in a block, its line feed first in the next: the
// pair is one line end. Lone carriage returns at either side stay.
TEST(TableInput, CarriageReturnAtTheEndOfABlockWaitsForTheNextByte) {
  for (const std::string_view after : {"\n", "x\n", "\r\n"}) {
    std::string table(INPUT_BLOCK_SIZE - 1, 'a');
    for (std::size_t at = 100; at < table.size(); at += 101) {
      table[at] = '\n';
    }
    table += '\r';
    table += after;
    TemporaryDirectory directory;
    EXPECT_EQ(literal_reads(table), reads_with_bytes_ahead(directory, table, 0)) << after.size();
    EXPECT_EQ(literal_reads(table), reads_in_memory(table)) << after.size();
  }
}

TEST(TableInput, NoCharacterGivesNoRead) {
  EXPECT_EQ("", reads_in_memory(""));
  EXPECT_EQ("", reads_in_memory("\x1a then text no read sees\n"));
}

}  // namespace
