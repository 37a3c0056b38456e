/*
 * Sifts what the check finds into warnings, which are held with their source line until written,
 * and findings that change no value, which are only counted by kind. A finding enters through
 * warn() or warn_unshown(), passes counts_as_warning() and is then offered to the sink.
 * show_pending() has to run as a line ends, since it sorts just the warnings added since its last
 * call. summarize() comes last and writes what is still held, then the notes and the summary line.
 * Warned records go into the caller's list behind options_.warned_records, where there is one.
 */
#include "table/warning_policy.hpp"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <utility>

#include "host/operands.hpp"
#include "text/program.hpp"

WarningPolicy::WarningPolicy(const CheckOptions& options, std::ostream& report, const SourceWindow& window,
                             const Comparison* comparison, bool first_look, bool out_of_range_as_one)
    : options_(options),
      report_(report),
      window_(window),
      comparison_(comparison),
      first_look_(first_look),
      out_of_range_as_one_(out_of_range_as_one),
      sink_({operand_name(options.table), Severity::warning,
             std::vector<std::string_view>(std::begin(CHECK_KIND_NAMES), std::end(CHECK_KIND_NAMES)),
             options.max_warnings, options.show_source, options.colour}) {
  // Without a comparison covered_ stays empty, so covered() then has no entry to index.
  if (comparison_ != nullptr) {
    covered_.assign(static_cast<std::size_t>(RECORD_COUNT), false);
  }
}

bool WarningPolicy::counts_as_warning(RecordSpan about, CheckKind kind, Position at, bool shifts_later) {
  // A first look stops before matters() is asked: the finding is not counted by kind, marks no
  // record and never reaches the sink.
  if (first_look_) {
    warned_at_first_look_ = true;
    return false;
  }
  const auto index = static_cast<std::size_t>(kind);
  if (!matters(about, kind, at)) {
    ++agreed_[index];
    return false;
  }
  if (comparison_ != nullptr && about.count > 0) {
    std::fill(covered_.begin() + about.first,
              shifts_later ? covered_.end() : covered_.begin() + about.first + about.count, true);
  }
  if (options_.warned_records != nullptr && about.count > 0) {
    // The index is taken before note_warned_records() appends, so it names the first entry that
    // call adds, the one extend_shifts() lengthens later. An index stays good when the vector
    // grows; a pointer into it might not.
    if (shifts_later && comparison_ != nullptr) {
      shifts_.push_back(options_.warned_records->size());
    }
    note_warned_records(about, kind);
  }
  // The records are noted by now; just the message is held back, for summarize() to tell once with
  // the count.
  if (kind == CheckKind::out_of_range && out_of_range_as_one_) {
    ++values_out_of_range_;
    return false;
  }
  return true;
}

void WarningPolicy::warn_unshown(RecordSpan about, CheckKind kind, Position at) {
  if (counts_as_warning(about, kind, at, false)) {
    sink_.admit(static_cast<std::size_t>(kind));
  }
}

void WarningPolicy::warn(RecordSpan about, CheckKind kind, Position at, const std::string& message,
                         std::size_t span, bool shifts_later) {
  if (!counts_as_warning(about, kind, at, shifts_later)) {
    return;
  }
  const auto index = static_cast<std::size_t>(kind);
  if (holds_alike()) {
    const auto first = by_message_[index].find(std::string_view(message));
    if (first != by_message_[index].end()) {
      Warning& told = told_[first->second];
      ++told.times;
      told.lines += told.last_line != at.line ? 1 : 0;
      told.last_line = at.line;
      sink_.count_alike(index);
      return;
    }
  }
  // A refused message is not entered in by_message_, so its repeats come back to admit() instead
  // of being counted as alike.
  if (!sink_.admit(index)) {
    return;
  }
  Warning warning;
  warning.kind = kind;
  warning.at = at;
  warning.message = message;
  warning.span = span;
  // The text is copied because under a cap the warning is written only in summarize(), long after
  // its line was read.
  if (const std::optional<SourceLine> source = window_.shown_at(at)) {
    warning.line = std::string(source->text);
    warning.column = source->column;
  }
  warning.last_line = at.line;
  // The size before push_back() is the index the warning gets. It holds until show_pending() sorts
  // the line's warnings.
  if (holds_alike()) {
    by_message_[index].emplace(message, told_.size());
  }
  told_.push_back(std::move(warning));
}

void WarningPolicy::show_pending() {
  // Warnings before line_start_ are in their final places, and by_message_ holds their indices, so
  // the sort must not touch them.
  const auto line_warnings = told_.begin() + static_cast<std::ptrdiff_t>(line_start_);
  std::stable_sort(line_warnings, told_.end(), [](const Warning& a, const Warning& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  if (holds_alike()) {
    // Sorting moved these warnings, so their map entries are set to the new indices; otherwise a
    // later repeat would be added to another warning's count. The find() succeeds because warn()
    // entered each message held here.
    for (std::size_t index = line_start_; index < told_.size(); ++index) {
      const Warning& warning = told_[index];
      by_message_[static_cast<std::size_t>(warning.kind)].find(std::string_view(warning.message))->second =
          index;
    }
  } else {
    for (auto warning = line_warnings; warning != told_.end(); ++warning) {
      write(text(*warning));
    }
    told_.erase(line_warnings, told_.end());
  }
  line_start_ = told_.size();
}

// A warning that stands for others alike says at its first place how many
// times, on how many lines, its message is found.
std::string WarningPolicy::text(const Warning& warning) const {
  const std::string message = alike_count(warning.times, warning.lines) + warning.message;
  std::optional<SourceLine> source;
  if (warning.line) {
    source = SourceLine{*warning.line, warning.column};
  }
  return sink_.located_text(static_cast<std::size_t>(warning.kind), warning.at, message, source,
                            warning.span);
}

void WarningPolicy::extend_shifts(int end) {
  // shifts_ is filled only where there is a comparison, so comparison_ is not null in this loop.
  // With a shift at record 10, `end` at 20, and records 11 and 12 differing but not 13, the count
  // grows from 1 to 3.
  for (const std::size_t shift : shifts_) {
    WarnedRecords& span = (*options_.warned_records)[shift];
    while (span.first + span.count < end &&
           comparison_->records.differs[static_cast<std::size_t>(span.first + span.count)]) {
      ++span.count;
    }
  }
}

bool WarningPolicy::summarize(Position end, const ReadSummary& read) {
  if (warned_at_first_look_) {
    return true;
  }
  if (values_out_of_range_ > 0) {
    // A fixed table holds these values as the person's table did: one
    // warning says so; each value's record was noted as it was read.
    out_of_range_as_one_ = false;
    // This must follow the clearing of the flag, or counts_as_warning() would count the warning as
    // one more value and hold it back. The empty span keeps it from marking any record.
    warn({}, CheckKind::out_of_range, end,
         counted(values_out_of_range_, "value of the table lies", "values of the table lie") +
             " beyond the binary32 range, as the table had them: each becomes infinity or 0",
         1, false);
  }
  show_pending();
  // With no cap show_pending() has written and erased everything, so this loop finds told_ empty;
  // under a cap it writes all the warnings held.
  for (const Warning& warning : told_) {
    write(text(warning));
  }
  note_agreed();
  write(sink_.notes_of_those_not_shown());
  if (read.grid_not_checked) {
    write(
        sink_.note("the grid indices are not checked: the first record line's index fields do not "
                   "read 1 1 1"));
  }
  write(summary_line(read));
  return sink_.total() > 0;
}

// Whether a finding at `at` tells of values the value file will not hold
// as the table gives them. Without a reading to compare with, every one
// does. Index fields naming another grid point and values beyond binary32
// always do; the lines never read, from `at` on, do where they hold any of
// the table's numbers.
bool WarningPolicy::matters(RecordSpan about, CheckKind kind, Position at) const {
  if (comparison_ == nullptr) {
    return true;
  }
  switch (kind) {
    case CheckKind::grid_index:
    case CheckKind::out_of_range:
      return true;
    case CheckKind::long_table:
      return static_cast<long>(comparison_->records.last_line) >= at.line;
    default:
      break;
  }
  // A finding tied to one value is judged by that value alone, even where others of its record
  // differ.
  if (about.value >= 0 && about.count == 1) {
    return value_differs(comparison_->records, about.first, about.value);
  }
  const std::vector<bool>& differs = comparison_->records.differs;
  // A finding about no record has nothing to compare, so it counts as a warning.
  return about.count == 0 ||
         std::any_of(differs.begin() + about.first, differs.begin() + about.first + about.count,
                     [](bool record_differs) { return record_differs; });
}

// The records a warning is about: of a span, those whose values differ,
// where it is compared; all of it where none does or there is nothing to
// compare with.
void WarningPolicy::note_warned_records(RecordSpan about, CheckKind kind) {
  std::vector<WarnedRecords>& warned = *options_.warned_records;
  const std::size_t before = warned.size();
  if (comparison_ != nullptr && about.count > 1) {
    const std::vector<bool>& differs = comparison_->records.differs;
    for (int record = about.first; record < about.first + about.count; ++record) {
      if (!differs[static_cast<std::size_t>(record)]) {
        continue;
      }
      // Neighbours join into one entry: of records 4 to 9, if 4, 5 and 8 differ, the entries are 4
      // with count 2 and 8 with count 1. The size test keeps an earlier warning's entry from being
      // lengthened.
      if (warned.size() > before && warned.back().first + warned.back().count == record) {
        ++warned.back().count;
      } else {
        warned.push_back({kind, record, 1});
      }
    }
  }
  // At least one entry is thus added on each call, which the index kept in shifts_ relies on.
  if (warned.size() == before) {
    warned.push_back({kind, about.first, about.count});
  }
}

// The findings that change no value, a note of each kind.
void WarningPolicy::note_agreed() {
  for (std::size_t kind = 0; kind < CHECK_KIND_COUNT; ++kind) {
    if (agreed_[kind] > 0) {
      write(sink_.note("the converter reads the table otherwise in " +
                       counted(agreed_[kind], "place", "places") + " [" + CHECK_KIND_NAMES[kind] +
                       "], but writes the values the table gives there"));
    }
  }
}

std::string WarningPolicy::summary_line(const ReadSummary& read) const {
  std::string counts;
  for (std::size_t kind = 0; kind < CHECK_KIND_COUNT; ++kind) {
    if (sink_.count(kind) > 0) {
      counts += (counts.empty() ? "" : ", ") + grouped(sink_.count(kind)) + " " + CHECK_KIND_NAMES[kind];
    }
  }
  return sink_.table() + ": " + counted(read.record_lines_read, "record line", "record lines") + " read, " +
         counted(read.records_repeated, "record", "records") + " repeated at the end, " +
         counted(read.lines_not_read, "line", "lines") + " not read; " +
         counted(sink_.total(), "warning", "warnings") + (counts.empty() ? "" : ": " + counts) + "\n";
}

// The reason the report could not be written is noted at the failing write.
void WarningPolicy::write(const std::string& text) {
  report_ << text;
  // The first error is kept, so a later write cannot replace its reason; report_error() hands it
  // to the caller.
  if (!output_error_) {
    output_error_ = output_error(report_);
  }
}
