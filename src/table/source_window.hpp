// The source window: what the checker keeps of the file's lines, so that a
// warning can show the line it is about with its place marked, at a cost
// that does not grow with the line's length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "table/diagnostic_sink.hpp"
#include "text/diagnostics.hpp"

// A file's line as the checker keeps it: its head, as far as its first read
// goes, where its index fields stand; and the window of its current read,
// from the characters kept before it. Until a second read, the window is the
// head.
struct KeptLine {
  std::string window;
  long window_column = 1;  // the column of the window's first character
  std::string kept_head;
  bool head_kept = false;
  const std::string& head() const { return head_kept ? kept_head : window; }
  // Each line's text taken over by the next, without copying.
  void swap(KeptLine& other) noexcept {
    window.swap(other.window);
    std::swap(window_column, other.window_column);
    kept_head.swap(other.kept_head);
    std::swap(head_kept, other.head_kept);
  }
};

class SourceWindow {
 public:
  // A read from line `line` that stored `stored` starts.
  void read_started(long line, std::string_view stored);
  void read_ended();
  // Characters delivered, by a read or dropped after one.
  void delivered(std::string_view text);
  // Once the counted reads are done: the last line read is now the one
  // before.
  void reads_done();

  // The characters the current read covers, from those dropped before it.
  std::string_view covered() const;
  // The head of the line the current read is in.
  const std::string& head() const { return current_line_.head(); }
  // The head of line `line`, where it is kept.
  const std::string* head_of(long line) const;
  // Whether `line` is the line of the current read or the record line
  // before it.
  bool is_current_or_previous(long line) const {
    return line == reading_line_number_ || line == previous_line_number_;
  }
  // The line a warning at `at` shows, where it is kept.
  std::optional<SourceLine> shown_at(Position at) const;

 private:
  const KeptLine* source_of(long line) const;
  void keep_line_end();

  // The current line's last characters delivered, as many as a warning
  // shows, from column line_so_far_column_; of them, the last
  // since_last_read_ were delivered since the last read ended (dropped).
  std::string line_so_far_;
  long line_so_far_column_ = 1;
  std::size_t since_last_read_ = 0;
  KeptLine current_line_;         // the file's line the current read is in
  long reading_line_number_ = 0;  // its number
  KeptLine previous_line_;        // the record line before it, and its number
  long previous_line_number_ = 0;
  bool reading_line_ = false;  // within a read, whose line warnings can show
};
