// The reading's choice of dialect: each candidate reading is a pass over
// the lines that parts fields, reads them by the dialect's marks and
// scores what it found; the best on the sample is confirmed on every line,
// and the winner's pass keeps the records. Each stage is in a file of its
// own (see reading_parts.hpp).
#include "table/reading.hpp"

#include <algorithm>
#include <optional>

#include "host/bit_cast.hpp"
#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Candidate readings are scored on this many lines from the table's start,
// and the best confirmed on all.
constexpr std::size_t SAMPLE_LINES = 512;

// Lines of fewer fields than a record: the records may go on over lines.
// A wrapped record starts with its index fields, not a label.
bool may_go_on_over_lines(const Dialect& dialect, const Score& score) {
  return !score.field_counts.empty() && score.field_counts.begin()->first < FIELD_COUNT && !dialect.wrapped &&
         !dialect.row_labels && dialect.columns == FIELD_COUNT;
}

}  // namespace

TableReading read_table(std::string_view bytes, std::size_t record_limit) {
  TableReading reading;
  // A control-Z as the file's last byte is the old end-of-file mark.
  if (!bytes.empty() && bytes.back() == '\x1a') {
    bytes.remove_suffix(1);
  }
  DecodedText decoded = decode_table(bytes);
  if (!decoded.not_a_table.empty()) {
    reading.problems.push_back(
        {ReadingProblemKind::not_a_table, 0, 0, 1,
         std::string(decoded.not_a_table) + ", not a text table: the table inside it is not read"});
    ++reading.problem_counts[static_cast<std::size_t>(ReadingProblemKind::not_a_table)];
    return reading;
  }
  if (decoded.transcoded) {
    reading.decoded = std::make_unique<const std::string>(std::move(decoded.decoded));
    reading.text = *reading.decoded;
  } else {
    reading.text = decoded.text;
  }
  reading.mark_length = decoded.mark_length;
  reading.line_starts = line_starts_of(reading.text, reading.counts);
  reading.counts.later_byte_order_marks = decoded.later_byte_order_marks;
  std::vector<EncodingChange> later_encodings;
  if (decoded.transcoded) {
    reading.stretches = std::move(decoded.stretches);
    reading.line_origins = line_origins_of(reading.text, reading.line_starts, reading.stretches);
    later_encodings = encoding_changes(reading.stretches, reading.line_starts);
  }
  const ReadingCounts counts_of_the_text = reading.counts;  // its line ends, before any pass
  const std::size_t lines = reading.line_starts.size() - 1;
  const std::size_t sample_lines = std::min(lines, SAMPLE_LINES);

  // Each candidate on the sample, and with the column count its record lines
  // most often have where that is more than 13. The candidates come from
  // the whole table's characters: a table pieced together from files whose
  // later lines part fields by commas, its first by tabs, is read by white
  // space and commas.
  std::vector<Dialect> dialects =
      candidates(reading.text, fixed_widths(reading.text, reading.line_starts, sample_lines));
  std::vector<std::pair<Score, std::size_t>> scores;
  for (std::size_t k = 0; k < dialects.size(); ++k) {
    Score score = run_pass(reading.text, reading.line_starts, dialects[k], nullptr, sample_lines);
    const auto most = std::max_element(score.field_counts.begin(), score.field_counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != score.field_counts.end() && most->first > FIELD_COUNT && !dialects[k].wrapped &&
        dialects[k].columns == FIELD_COUNT && most->second > score.records) {
      Dialect wider = dialects[k];
      wider.columns = most->first;
      dialects.push_back(wider);
    }
    // Lines of more fields than a record: the first may be a row label.
    // Where no line has more, a reading by row labels reads none whole,
    // and is not tried.
    if (score.longer_lines > 0 && !dialects[k].row_labels && !dialects[k].wrapped &&
        dialects[k].columns == FIELD_COUNT) {
      Dialect labelled = dialects[k];
      labelled.row_labels = true;
      dialects.push_back(labelled);
    }
    if (may_go_on_over_lines(dialects[k], score)) {
      Dialect wrapped = dialects[k];
      wrapped.wrapped = true;
      dialects.push_back(wrapped);
    }
    scores.emplace_back(std::move(score), k);
  }
  // Where no reading reads the sample whole, fields may have text around
  // their numbers: each reading that finds fields no number is tried with
  // the texts its columns show around them.
  if (const Score& plain_best = std::max_element(scores.begin(), scores.end())->first;
      plain_best.problems > 0 || plain_best.records == 0) {
    const std::size_t plain_count = scores.size();
    for (std::size_t k = 0; k < plain_count; ++k) {
      // Texts are learnt from two lines at least of a record's fields: a
      // file that is no table has none, and is not searched for them.
      if ((scores[k].first.problems == 0 && scores[k].first.records > 0) ||
          scores[k].first.fitting_lines < 2) {
        continue;
      }
      Dialect affixed = dialects[scores[k].second];
      if (affixed.wrapped || !affixed.field_ends.empty()) {
        continue;
      }
      affixed.affixes = learn_affixes(reading.text, reading.line_starts, affixed, sample_lines);
      if (affixed.affixes != nullptr) {
        dialects.push_back(std::move(affixed));
        scores.emplace_back(
            run_pass(reading.text, reading.line_starts, dialects.back(), nullptr, sample_lines),
            dialects.size() - 1);
      }
    }
  }
  // The best on the sample, confirmed on every line, the plainest first:
  // its confirmation is the reading itself where that reads every line.
  // Where it reads every line a record or blank, none that reads the
  // sample alike reads more, and the readings with more features are not
  // confirmed.
  const Score best_sample = std::max_element(scores.begin(), scores.end())->first;
  std::vector<std::size_t> tied;
  for (const auto& [score, k] : scores) {
    // Where no reading finds a record in the sample, the first stands for
    // all: bytes that are no table are read once, not once a reading.
    if (score.ties(best_sample) && (best_sample.records > 0 || tied.empty())) {
      tied.push_back(k);
    }
  }
  std::stable_sort(tied.begin(), tied.end(), [&](std::size_t a, std::size_t b) {
    return features(dialects[a]) < features(dialects[b]);
  });
  std::vector<std::pair<Score, std::size_t>> confirmed;
  std::optional<std::size_t> read_by;  // the dialect whose pass `reading` holds
  std::optional<int> whole_at;         // the features of the plainest reading that reads every line whole
  for (const std::size_t k : tied) {
    if (whole_at && features(dialects[k]) > *whole_at) {
      break;
    }
    Score score;
    if (!read_by) {
      reading.dialect = dialects[k];
      reading.dialect.encoding = decoded.encoding;
      reading.dialect.later_encodings = later_encodings;
      reading.records.reserve(std::min(lines, record_limit));
      score = run_pass(reading.text, reading.line_starts, reading.dialect, &reading, lines, record_limit);
      read_by = k;
      if (reading.lines_read < lines) {
        score = run_pass(reading.text, reading.line_starts, dialects[k], nullptr, lines);
      }
    } else {
      score = lines == sample_lines
                  ? scores[k].first
                  : run_pass(reading.text, reading.line_starts, dialects[k], nullptr, lines);
    }
    if (score.problems == 0 && score.footer_lines == 0 && score.records > 0 && !whole_at) {
      whole_at = features(dialects[k]);
    }
    confirmed.emplace_back(score, k);
  }
  // Lines of fewer fields than a record that only the whole table shows:
  // the records may go on over lines there too, as where a program's
  // line-length limit moved the last record's tail onto a line of its own.
  // One short line alone, as a table cut at a byte count ends, joins no
  // record: two at least are needed.
  const auto short_lines = [](const Score& score) {
    long count = 0;
    for (const auto& [fields, lines] : score.field_counts) {
      count += fields < FIELD_COUNT ? lines : 0;
    }
    return count;
  };
  for (std::size_t c = 0, tried = confirmed.size(); c < tried; ++c) {
    const std::size_t k = confirmed[c].second;
    if (may_go_on_over_lines(dialects[k], confirmed[c].first) && short_lines(confirmed[c].first) >= 2 &&
        !may_go_on_over_lines(dialects[k], scores[k].first)) {
      Dialect wrapped = dialects[k];
      wrapped.wrapped = true;
      dialects.push_back(std::move(wrapped));
      confirmed.emplace_back(run_pass(reading.text, reading.line_starts, dialects.back(), nullptr, lines),
                             dialects.size() - 1);
    }
  }
  const Score best = std::max_element(confirmed.begin(), confirmed.end())->first;
  std::vector<std::size_t> top;
  for (const auto& [score, k] : confirmed) {
    if (score.ties(best)) {
      top.push_back(k);
    }
  }
  std::stable_sort(top.begin(), top.end(), [&](std::size_t a, std::size_t b) {
    return features(dialects[a]) < features(dialects[b]);
  });
  Dialect chosen = dialects[top.front()];
  chosen.encoding = decoded.encoding;
  chosen.later_encodings = later_encodings;
  if (read_by != top.front()) {
    reading.records.clear();
    reading.problems.clear();
    reading.problem_counts = {};
    reading.counts = counts_of_the_text;
    reading.dialect = chosen;
    run_pass(reading.text, reading.line_starts, reading.dialect, &reading, lines, record_limit);
  }

  // Another reading as good that gives other values: the table does not say
  // which is meant.
  const auto score_of = [&](std::size_t k) {
    return std::find_if(confirmed.begin(), confirmed.end(),
                        [&](const auto& entry) { return entry.second == k; })
        ->first.spans;
  };
  // A plainer reading that fits as well is the one meant.
  if (best.records > 0) {
    for (std::size_t other = 1; other < top.size() && features(dialects[top[other]]) == features(chosen);
         ++other) {
      const Dialect& theirs = dialects[top[other]];
      if (score_of(top[other]) == score_of(top.front())) {
        continue;  // the same numbers, read by the same marks
      }
      TableReading alternative;
      alternative.dialect = theirs;
      run_pass(reading.text, reading.line_starts, alternative.dialect, &alternative, reading.lines_read,
               record_limit);
      const auto differs = [](const ReadNumber& a, const ReadNumber& b) {
        return a.missing != b.missing ||
               host::bit_cast<std::uint32_t>(a.value) != host::bit_cast<std::uint32_t>(b.value);
      };
      for (std::size_t record = 0; record < std::min(reading.records.size(), alternative.records.size());
           ++record) {
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
          const ReadNumber& mine = reading.records[record][k];
          const ReadNumber& theirs = alternative.records[record][k];
          if (differs(mine, theirs)) {
            const std::string_view written = std::string_view(reading.text).substr(mine.start, mine.length);
            reading.problems.push_back({ReadingProblemKind::ambiguous, mine.line, mine.start, mine.length,
                                        "the table reads two ways: as " +
                                            dialect_words(reading.dialect, reading.counts, false) +
                                            " (field " + std::to_string(k + 1) + " " + shown_start(written) +
                                            " is " + value_text(mine) + "), or as " +
                                            dialect_words(alternative.dialect, alternative.counts, false) +
                                            " (it is " + value_text(theirs) + ")"});
            ++reading.problem_counts[static_cast<std::size_t>(ReadingProblemKind::ambiguous)];
            record = reading.records.size();
            other = top.size();
            break;
          }
        }
      }
    }
  }
  reading.description = "read as: " + dialect_words(reading.dialect, reading.counts, true);
  return reading;
}
