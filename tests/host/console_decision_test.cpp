// When a program keeps its console open at the end: only when no other
// process shares the console (a shell that started it does) and none of
// the three standard streams is redirected (a script or a program that
// captures the output does), as when Explorer starts it.
#include <gtest/gtest.h>

#include "host/host_file.hpp"

namespace {

TEST(ConsoleDecision, OnlyAConsoleOfItsOwnWithNoStreamRedirected) {
  struct Case {
    const char* name;
    host::ConsoleFacts facts;
    bool own;
  };
  const Case cases[] = {
      {"double_clicked", {1, true, true, true}, true},
      {"from_a_prompt", {2, true, true, true}, false},
      {"from_a_prompt_in_a_prompt", {3, true, true, true}, false},
      {"without_a_console", {0, false, false, false}, false},
      {"input_redirected", {1, false, true, true}, false},
      {"output_captured", {1, true, false, true}, false},
      {"errors_captured", {1, true, true, false}, false},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(test_case.own, host::console_of_its_own(test_case.facts));
  }
}

}  // namespace
