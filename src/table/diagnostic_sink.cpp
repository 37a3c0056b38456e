/*
 * Counts diagnostics by kind and builds the text of those that fit under the cap; the caller gets
 * strings and does the writing. located() and about_table() both go through admit(), which counts
 * and decides between text and an empty string, while located_text() and note() leave the counts
 * alone. The closing notes and the total are sums over those counts, so they hold for the whole
 * report only once its last diagnostic is counted.
 */
#include "table/diagnostic_sink.hpp"

#include <numeric>
#include <utility>

namespace {

// "more warning" for the check's warnings, "more error" for the fix's
// errors: what the note of those not shown counts.
std::string more_words(Severity severity) {
  std::string words = "more ";
  words += severity == Severity::error ? "error" : severity == Severity::warning ? "warning" : "note";
  return words;
}

}  // namespace

// Built by appends: g++ 12 warns falsely of a literal + a string.
std::string table_location(std::string_view table, Position at) {
  std::string location(table);
  location += ':';
  location += std::to_string(at.line);
  location += ':';
  location += std::to_string(at.column);
  return location;
}

// The sizes are read from style_, since the parameter has been moved from by then; this relies on
// style_ being declared before the vectors.
DiagnosticSink::DiagnosticSink(DiagnosticStyle style)
    : style_(std::move(style)),
      counts_(style_.kind_names.size()),
      told_with_another_(counts_.size()),
      not_shown_alike_(counts_.size()) {}

bool DiagnosticSink::admit(std::size_t kind, std::size_t alike) {
  // Asked before the count goes up: with a cap of 3, the third diagnostic finds 2 counted and
  // fits, but after the increment it would find 3 and be refused.
  const bool within_cap = has_room(kind);
  // Within the cap one is written, and its message tells of the others;
  // past it, all are among those not shown.
  ++counts_[kind];
  (within_cap ? told_with_another_[kind] : not_shown_alike_[kind]) += alike - 1;
  return within_cap;
}

std::string DiagnosticSink::located(std::size_t kind, Position at, std::string_view message,
                                    const std::optional<SourceLine>& source, std::size_t span,
                                    std::size_t alike) {
  return admit(kind, alike) ? located_text(kind, at, message, source, span) : std::string();
}

std::string DiagnosticSink::located_text(std::size_t kind, Position at, std::string_view message,
                                         const std::optional<SourceLine>& source, std::size_t span) const {
  std::string text = diagnostic_line(table_location(style_.table, at), style_.severity, message,
                                     kind_name(kind), style_.colour);
  if (style_.show_source && source) {
    text += source_lines(at.line, source->text, byte_at_column(source->text, source->column), span,
                         style_.colour);
  }
  return text;
}

std::string DiagnosticSink::about_table(std::size_t kind, std::string_view message, std::size_t alike) {
  if (!admit(kind, alike)) {
    return {};
  }
  return diagnostic_line(style_.table, style_.severity, message, kind_name(kind), style_.colour);
}

// These take up room under the cap as well, since has_room() looks at the same count.
void DiagnosticSink::count_unwritten(std::size_t kind, std::size_t count) { counts_[kind] += count; }

std::string DiagnosticSink::note(std::string_view message) const {
  return diagnostic_line(style_.table, Severity::note, message, "", style_.colour);
}

std::string DiagnosticSink::notes_of_those_not_shown() const {
  const std::string more = more_words(style_.severity);
  std::string notes;
  for (std::size_t kind = 0; kind < counts_.size(); ++kind) {
    if (style_.max_per_kind == 0 || counts_[kind] <= style_.max_per_kind) {
      continue;
    }
    // The test above keeps this subtraction from wrapping. With a cap of 3 and five admitted, the
    // fifth telling of 10 alike, the note gives 5 - 3 + 9 = 11.
    std::string message =
        counted(counts_[kind] - style_.max_per_kind + not_shown_alike_[kind], more, more + "s");
    message += " [";
    message += kind_name(kind);
    message += "] not shown (--max-warnings changes how many are)";
    notes += note(message);
  }
  return notes;
}

// admit() puts the rest of an alike group in one vector or the other, so adding all three counts
// nothing twice.
std::size_t DiagnosticSink::total() const {
  return std::accumulate(counts_.begin(), counts_.end(), std::size_t{0}) +
         std::accumulate(told_with_another_.begin(), told_with_another_.end(), std::size_t{0}) +
         std::accumulate(not_shown_alike_.begin(), not_shown_alike_.end(), std::size_t{0});
}
