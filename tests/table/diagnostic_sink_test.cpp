// The diagnostic sink: of each kind it writes as many diagnostics as the cap
// lets through, counts all of them, and notes exactly how many it did not
// show.
#include "table/diagnostic_sink.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

constexpr std::size_t FIRST_KIND = 0;
constexpr std::size_t SECOND_KIND = 1;

DiagnosticSink sink_of(Severity severity, std::size_t max_per_kind, bool show_source = false) {
  return DiagnosticSink({"t", severity, {"first-kind", "second-kind"}, max_per_kind, show_source, false});
}

struct CapCase {
  const char* name;
  Severity severity;
  std::size_t max_per_kind;
  std::size_t written;    // diagnostics of the second kind given to the sink
  std::size_t shown;      // of them, those it writes
  const char* not_shown;  // the notes of those not shown
};

const CapCase CAP_CASES[] = {
    {"no cap", Severity::warning, 0, 25, 25, ""},
    {"none given", Severity::warning, 3, 0, 0, ""},
    {"as many as the cap", Severity::warning, 3, 3, 3, ""},
    {"one more than the cap", Severity::warning, 3, 4, 3,
     "t: note: 1 more warning [second-kind] not shown (--max-warnings changes how many are)\n"},
    {"many more", Severity::warning, 3, 40, 3,
     "t: note: 37 more warnings [second-kind] not shown (--max-warnings changes how many are)\n"},
    {"a cap of one", Severity::warning, 1, 2, 1,
     "t: note: 1 more warning [second-kind] not shown (--max-warnings changes how many are)\n"},
    {"errors", Severity::error, 2, 1002, 2,
     "t: note: 1,000 more errors [second-kind] not shown (--max-warnings changes how many are)\n"},
};

TEST(DiagnosticSink, WritesUpToTheCapAndNotesThoseNotShown) {
  for (const CapCase& cap_case : CAP_CASES) {
    DiagnosticSink sink = sink_of(cap_case.severity, cap_case.max_per_kind);
    std::size_t shown = 0;
    for (std::size_t k = 0; k < cap_case.written; ++k) {
      shown += sink.located(SECOND_KIND, {2, 1}, "message", std::nullopt, 1).empty() ? 0 : 1;
    }
    EXPECT_EQ(cap_case.shown, shown) << cap_case.name;
    EXPECT_EQ(cap_case.written, sink.count(SECOND_KIND)) << cap_case.name;
    EXPECT_EQ(0U, sink.count(FIRST_KIND)) << cap_case.name;
    EXPECT_EQ(cap_case.written, sink.total()) << cap_case.name;
    EXPECT_EQ(cap_case.not_shown, sink.notes_of_those_not_shown()) << cap_case.name;
  }
}

// A diagnostic that tells of many alike ("3 lines: ..."): within the cap
// they count as told, past it every one of them is among those not shown.
TEST(DiagnosticSink, CountsTheDiagnosticsAlikeThatOneTellsOf) {
  DiagnosticSink sink = sink_of(Severity::error, 1);
  EXPECT_FALSE(sink.located(FIRST_KIND, {1, 1}, "3 lines: first", std::nullopt, 1, 3).empty());
  EXPECT_TRUE(sink.located(FIRST_KIND, {5, 1}, "4 lines: other", std::nullopt, 1, 4).empty());
  EXPECT_TRUE(sink.located(FIRST_KIND, {9, 1}, "last", std::nullopt, 1).empty());
  EXPECT_EQ(8U, sink.count(FIRST_KIND));
  EXPECT_EQ(8U, sink.total());
  EXPECT_EQ("t: note: 5 more errors [first-kind] not shown (--max-warnings changes how many are)\n",
            sink.notes_of_those_not_shown());
}

TEST(DiagnosticSink, CapsEachKindOnItsOwn) {
  DiagnosticSink sink = sink_of(Severity::warning, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(k < 2, !sink.located(FIRST_KIND, {1, 1}, "first", std::nullopt, 1).empty()) << k;
  }
  EXPECT_FALSE(sink.located(SECOND_KIND, {1, 1}, "second", std::nullopt, 1).empty());
  EXPECT_FALSE(sink.about_table(SECOND_KIND, "second").empty());
  EXPECT_TRUE(sink.about_table(SECOND_KIND, "second").empty());
  EXPECT_EQ(6U, sink.total());
  EXPECT_EQ(
      "t: note: 1 more warning [first-kind] not shown (--max-warnings changes how many are)\n"
      "t: note: 1 more warning [second-kind] not shown (--max-warnings changes how many are)\n",
      sink.notes_of_those_not_shown());
}

TEST(DiagnosticSink, NotesThoseCountedButNeverWritten) {
  DiagnosticSink sink = sink_of(Severity::error, 2);
  EXPECT_FALSE(sink.located(FIRST_KIND, {1, 1}, "first", std::nullopt, 1).empty());
  sink.count_unwritten(FIRST_KIND, 5);
  EXPECT_EQ(6U, sink.total());
  EXPECT_EQ("t: note: 4 more errors [first-kind] not shown (--max-warnings changes how many are)\n",
            sink.notes_of_those_not_shown());
}

TEST(DiagnosticSink, LocatesEachDiagnosticAndShowsItsLineWhereAsked) {
  // The place is at column 3 of the shown line, which a character of two
  // bytes comes before.
  const SourceLine source{"\xC3\xA9 12 x", 3};
  EXPECT_EQ("t:7:9: error: no number here [second-kind]\n",
            sink_of(Severity::error, 0).located(SECOND_KIND, {7, 9}, "no number here", source, 2));
  EXPECT_EQ(
      "t:7:9: warning: no number here [second-kind]\n"
      " 7 | <U+00E9> 12 x\n"
      "   |          ^~\n",
      sink_of(Severity::warning, 0, true).located(SECOND_KIND, {7, 9}, "no number here", source, 2));
  EXPECT_EQ(
      "t:7:9: warning: no number here [second-kind]\n",
      sink_of(Severity::warning, 0, true).located(SECOND_KIND, {7, 9}, "no number here", std::nullopt, 2));
  EXPECT_EQ("t: error: not a table [first-kind]\n",
            sink_of(Severity::error, 0).about_table(FIRST_KIND, "not a table"));
  EXPECT_EQ("t: note: read otherwise\n", sink_of(Severity::error, 0).note("read otherwise"));
}

}  // namespace
