// The diagnostic sink: the one place where a report's diagnostics about a
// table are counted and written, the check's warnings and the fix's errors
// alike, so that both keep to one cap and one note of those not shown. Of
// each kind the first max_per_kind are written, each located in the table
// and followed by its line; the rest are counted, and told in a note.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/diagnostics.hpp"

// The line a diagnostic shows under it, and the column of its place there.
struct SourceLine {
  std::string_view text;
  long column = 1;
};

// "TABLE:LINE:COLUMN", where a diagnostic about a place in the table stands.
std::string table_location(std::string_view table, Position at);

struct DiagnosticStyle {
  std::string table;  // the table's name, which locates every diagnostic
  Severity severity = Severity::warning;
  std::vector<std::string_view> kind_names;  // shown after each kind's message, by kind
  std::size_t max_per_kind = 0;              // written of each kind; 0 writes all
  bool show_source = false;                  // each located diagnostic followed by its line and a caret
  bool colour = false;
};

class DiagnosticSink {
 public:
  explicit DiagnosticSink(DiagnosticStyle style);

  // A diagnostic of `kind` at `at`, counted; its text, followed where asked
  // by `source` with a caret under the `span` bytes from the place, or
  // empty past the cap. `alike` diagnostics, all of them, where its message
  // tells of that many ("2,000 lines: ..."): past the cap they are all
  // among those not shown.
  std::string located(std::size_t kind, Position at, std::string_view message,
                      const std::optional<SourceLine>& source, std::size_t span, std::size_t alike = 1);
  // The two halves of located(), for a report that holds its diagnostics
  // until it knows how many are alike: whether one more of `kind`, telling
  // of `alike`, is within the cap; and its text.
  bool admit(std::size_t kind, std::size_t alike = 1);
  // Whether admit() would take one more of `kind`.
  bool has_room(std::size_t kind) const {
    return style_.max_per_kind == 0 || counts_[kind] < style_.max_per_kind;
  }
  std::string located_text(std::size_t kind, Position at, std::string_view message,
                           const std::optional<SourceLine>& source, std::size_t span) const;
  // One more of `kind`, told in the message of one already admitted.
  void count_alike(std::size_t kind) { ++told_with_another_[kind]; }
  // A diagnostic about the table as a whole, counted likewise.
  std::string about_table(std::size_t kind, std::string_view message, std::size_t alike = 1);
  // Diagnostics found and counted elsewhere, never written: the note of
  // those not shown counts them too.
  void count_unwritten(std::size_t kind, std::size_t count);

  // A note about the table.
  std::string note(std::string_view message) const;
  // For each kind past the cap: "N more warnings [KIND] not shown ...".
  std::string notes_of_those_not_shown() const;

  std::size_t count(std::size_t kind) const {
    return counts_[kind] + told_with_another_[kind] + not_shown_alike_[kind];
  }
  std::size_t total() const;
  std::string_view kind_name(std::size_t kind) const { return style_.kind_names[kind]; }
  const std::string& table() const { return style_.table; }

 private:
  DiagnosticStyle style_;
  std::vector<std::size_t> counts_;             // written, or not shown past the cap
  std::vector<std::size_t> told_with_another_;  // counted in the message of one written
  std::vector<std::size_t> not_shown_alike_;    // told of by one past the cap, beyond it
};
