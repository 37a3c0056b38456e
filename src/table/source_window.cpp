#include "table/source_window.hpp"

#include <algorithm>

namespace {

// What the checker keeps of the line before the current read, so that a
// warning there shows SHOWN_AROUND characters before its place whatever
// their bytes; a line of any length costs the same.
constexpr std::size_t KEPT_BEFORE_READ = LONGEST_CHARACTER * (SHOWN_AROUND + 1);

}  // namespace

void SourceWindow::read_started(long line, std::string_view stored) {
  // The file's line around this read, for showing it; its head where the
  // read is its first.
  const bool first_read_of_line = reading_line_number_ != line;
  if (first_read_of_line) {
    previous_line_number_ = reading_line_number_;
    previous_line_.swap(current_line_);
  }
  reading_line_number_ = line;
  current_line_.head_kept &= !first_read_of_line;
  if (!current_line_.head_kept && !first_read_of_line) {
    current_line_.kept_head.swap(current_line_.window);
    current_line_.head_kept = true;
  }
  // Up to its line feed; all of it where the line goes on past the read.
  const std::size_t line_feed = stored.find('\n');
  current_line_.window = line_so_far_;
  current_line_.window += line_feed == std::string_view::npos ? stored : stored.substr(0, line_feed + 1);
  current_line_.window_column = line_so_far_column_;
  reading_line_ = true;
}

void SourceWindow::read_ended() {
  reading_line_ = false;
  since_last_read_ = 0;
}

void SourceWindow::delivered(std::string_view text) {
  const std::size_t last_line_feed = text.rfind('\n');
  if (last_line_feed == std::string_view::npos) {
    line_so_far_ += text;
    since_last_read_ += text.size();
  } else {
    const std::string_view after = text.substr(last_line_feed + 1);
    line_so_far_ = after;
    line_so_far_column_ = 1;
    since_last_read_ = after.size();
  }
  keep_line_end();
}

void SourceWindow::reads_done() {
  previous_line_number_ = reading_line_number_;
  previous_line_.swap(current_line_);
}

std::string_view SourceWindow::covered() const {
  return std::string_view(current_line_.window)
      .substr(line_so_far_.size() - std::min(since_last_read_, line_so_far_.size()));
}

const std::string* SourceWindow::head_of(long line) const {
  const KeptLine* source = source_of(line);
  return source != nullptr ? &source->head() : nullptr;
}

std::optional<SourceLine> SourceWindow::shown_at(Position at) const {
  const KeptLine* source = source_of(at.line);
  if (source == nullptr) {
    return std::nullopt;
  }
  // The window shows the place, unless it lies before it, in the head.
  const bool in_window = at.column >= source->window_column;
  const std::string& shown_line = in_window ? source->window : source->head();
  return SourceLine{shown_line, in_window ? at.column - source->window_column + 1 : at.column};
}

// The text of line `line` when it is the line being read or, for the grid
// check's look back, the record line before it.
const KeptLine* SourceWindow::source_of(long line) const {
  if (reading_line_ && line == reading_line_number_) {
    return &current_line_;
  }
  return line == previous_line_number_ ? &previous_line_ : nullptr;
}

// Of the line so far, only what a warning in the next read shows.
void SourceWindow::keep_line_end() {
  if (line_so_far_.size() <= KEPT_BEFORE_READ) {
    return;
  }
  std::size_t cut = line_so_far_.size() - KEPT_BEFORE_READ;
  // From the first byte of a character, where the cut falls within one.
  for (std::size_t back = 1; back < LONGEST_CHARACTER && cut > 0 && is_continuation_byte(line_so_far_[cut]);
       ++back) {
    --cut;
  }
  line_so_far_column_ += display_column(line_so_far_, cut) - 1;
  line_so_far_.erase(0, cut);
}
