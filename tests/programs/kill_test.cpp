// The built program killed at each of its system calls in turn, as SIGKILL
// or a power-off of the process would end it, and interrupted (SIGTERM) at
// each: whatever the moment, the value file is the earlier one or the whole
// new one, and a temporary file is left behind at no more than two of the
// kill points of each file replaced; where the temporary file has a name
// from the start, by a kill only, never by an interrupt. The same holds of
// garvo-check --fix and the table it replaces, whose backup, where there is
// one, is the earlier table whole, and is there wherever the table is fixed.
// Uses strace to stop the program as a call starts; Linux only.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::tab_separated_lines;
using garvo_test::partly_copied;
using garvo_test::ProgramOptions;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

const std::string EARLIER_OUTPUT = "earlier value file";
// Two blocks of input, so that the run reads on either side of a boundary.
const std::string TABLE = numbered_lines(0, 2000);
// A table that --fix writes anew as TABLE: its fields are parted by tabs.
const std::string UNFIXED_TABLE = tab_separated_lines(0, 2000);

// Where each run works: its directory, and a temporary directory of its own
// so that a file left there is seen too.
struct Workplace {
  TemporaryDirectory directory;
  TemporaryDirectory temporary;
  ProgramOptions options(std::vector<std::string> launcher, std::string program) const {
    return {.launcher = std::move(launcher),
            .temporary_directory = temporary.path(),
            .program = std::move(program)};
  }
  // The names beyond those the scenario made.
  std::vector<std::string> left_behind(const std::vector<std::string>& expected) const {
    std::vector<std::string> extra;
    for (const auto& name : directory.entries()) {
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
        extra.push_back(name);
      }
    }
    for (const auto& name : temporary.entries()) {
      extra.push_back("TMPDIR/" + name);
    }
    return extra;
  }
};

struct Scenario {
  const char* name;
  bool in_place;
  std::vector<std::string> names;  // what the directory holds before the run
  // Built without files that have no name: a kill may leave the named
  // temporary file from the moment it is made.
  bool named_temporary = false;
  bool fix = false;  // garvo-check --fix on the table, which it keeps as it was as garvo_data.txt~
  std::string program() const {
    if (fix) {
      return named_temporary ? GARVO_CHECK_NAMED_TEMPORARY_PATH : GARVO_CHECK_PATH;
    }
    return named_temporary ? GARVO_CONVERT_NAMED_TEMPORARY_PATH : "";
  }
  std::vector<std::string> arguments() const {
    return fix ? std::vector<std::string>{"--fix", "garvo_data.txt"} : std::vector<std::string>{};
  }
  // The file the run replaces, as it is before the run.
  std::string replaced() const { return fix ? "garvo_data.txt" : "garvo_data.dat"; }
  const std::string& earlier() const { return fix ? UNFIXED_TABLE : EARLIER_OUTPUT; }
  int replacements() const { return fix ? 2 : 1; }
};

void prepare(const Workplace& place, const Scenario& scenario) {
  write_file(place.directory / "garvo_data.txt", TABLE);
  write_file(place.directory / scenario.replaced(), scenario.earlier());
  if (scenario.in_place) {
    std::filesystem::create_hard_link(place.directory / "garvo_data.dat", place.directory / "other_name.dat");
  }
}

const Scenario SCENARIOS[] = {
    {"replaced", false, {"garvo_data.dat", "garvo_data.txt"}},
    {"updated_in_place", true, {"garvo_data.dat", "garvo_data.txt", "other_name.dat"}},
    {"replaced_through_a_named_temporary_file", false, {"garvo_data.dat", "garvo_data.txt"}, true},
    {"table_fixed", false, {"garvo_data.txt", "garvo_data.txt~"}, false, true},
    {"table_fixed_through_named_temporary_files", false, {"garvo_data.txt", "garvo_data.txt~"}, true, true},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// The system calls of a clean run, in order, as strace names them.
std::vector<std::string> system_calls_of_a_run(const Scenario& scenario, std::string& new_output) {
  Workplace place;
  prepare(place, scenario);
  const auto trace =
      place.temporary.path().parent_path() / (place.temporary.path().filename().string() + ".trace");
  const ProgramResult result =
      run_converter(place.directory, {.arguments = scenario.arguments(),
                                      .launcher = {"strace", "-qq", "-o", trace.string()},
                                      .program = scenario.program()});
  // The fixed table is short: its check warns of that.
  EXPECT_EQ(scenario.fix ? 1 : 0, result.status) << result.standard_error;
  new_output = read_file(place.directory / scenario.replaced());
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find('(');
    if (open != std::string::npos && !line.starts_with("+++") && !line.starts_with("---")) {
      calls.push_back(line.substr(0, open));
    }
  }
  std::filesystem::remove(trace);
  return calls;
}

std::size_t first_index(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin());
}
std::size_t last_index(const std::vector<std::string>& calls, const std::string& name) {
  const auto found = std::find(calls.rbegin(), calls.rend(), name);
  return found == calls.rend() ? calls.size() : static_cast<std::size_t>(calls.rend() - found - 1);
}

class KillAtEverySystemCall : public testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    static const bool available = garvo_test::strace_can_inject();
    if (!available) {
      GTEST_SKIP() << "needs strace with fault injection, and the program running natively, unsanitized";
    }
  }
};

TEST_P(KillAtEverySystemCall, LeavesTheEarlierOrTheWholeNewFile) {
  const Scenario& scenario = GetParam();
  std::string new_output;
  const std::vector<std::string> calls = system_calls_of_a_run(scenario, new_output);
  if (scenario.fix) {
    ASSERT_EQ(TABLE, new_output);
  } else {
    ASSERT_EQ(1'351'680U, new_output.size());
  }
  // A trace that strace did not write, or that was read wrong, would give
  // no kill points at all: it must hold the calls that make the file durable.
  ASSERT_LT(first_index(calls, "fsync"), calls.size()) << calls.size() << " calls traced";
  ASSERT_LT(first_index(calls, scenario.in_place ? "flock" : "rename"), calls.size())
      << calls.size() << " calls traced";
  // In place, the values are copied into the file between taking its lock
  // and syncing it: the one stretch where it may hold a mix.
  const std::size_t copy_from = first_index(calls, "flock");
  const std::size_t copy_to = last_index(calls, "fsync");
  if (scenario.in_place) {
    ASSERT_LT(copy_from, copy_to);
  }

  for (const char* signal_name : {"KILL", "TERM"}) {
    int kill_points = 0, torn = 0, mixed = 0, leaving_files = 0;
    std::map<std::string, int> seen;
    // The first call, execve, is the program's start: strace follows it from there.
    for (std::size_t index = 1; index < calls.size(); ++index) {
      const std::string& call = calls[index];
      const int occurrence = ++seen[call];
      SCOPED_TRACE(std::string("SIG") + signal_name + " at call " + std::to_string(index) + ", " + call +
                   " #" + std::to_string(occurrence));
      Workplace place;
      prepare(place, scenario);
      ProgramOptions options =
          place.options({"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                         "inject=" + call + ":signal=" + signal_name + ":when=" + std::to_string(occurrence)},
                        scenario.program());
      options.arguments = scenario.arguments();
      const ProgramResult result = run_converter(place.directory, options);
      ++kill_points;
      // A caught interrupt is handled as the call returns: exit_group never does.
      const bool completed = std::string(signal_name) == "TERM" && call == "exit_group";
      EXPECT_EQ(completed                            ? 0
                : std::string(signal_name) == "KILL" ? SIGKILL
                                                     : SIGTERM,
                result.signal)
          << "status " << result.status << ": " << result.standard_error;
      const std::string output = read_file(place.directory / scenario.replaced());
      if (output != scenario.earlier() && output != new_output) {
        const bool may_mix = scenario.in_place && index > copy_from && index < copy_to;
        (may_mix ? mixed : torn) += 1;
        EXPECT_TRUE(may_mix && partly_copied(output, scenario.earlier(), new_output))
            << "value file of " << output.size() << " bytes";
      }
      if (scenario.fix) {
        const auto backup = place.directory / "garvo_data.txt~";
        const bool backed_up = std::filesystem::exists(backup);
        EXPECT_TRUE(!backed_up || read_file(backup) == scenario.earlier()) << "a torn backup";
        EXPECT_TRUE(backed_up || output != new_output) << "the table fixed without its backup";
      }
      const auto left = place.left_behind(scenario.names);
      if (!left.empty()) {
        ++leaving_files;
        EXPECT_FALSE(scenario.in_place) << left.front();
        EXPECT_STREQ("KILL", signal_name) << "an interrupt leaves " << left.front();
        EXPECT_TRUE(left.size() == 1 && left.front().starts_with(scenario.replaced()) &&
                    left.front().find(".tmp-") != std::string::npos)
            << left.front();
      }
    }
    if (!scenario.named_temporary) {
      EXPECT_LE(leaving_files, 2 * scenario.replacements());
    }
    EXPECT_EQ(0, torn);
    std::cout << scenario.name << ", SIG" << signal_name << ": " << kill_points << " kill points, " << torn
              << " torn, " << mixed << " mixed while copying in place, " << leaving_files
              << " leaving a temporary file\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Program, KillAtEverySystemCall, testing::ValuesIn(SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
