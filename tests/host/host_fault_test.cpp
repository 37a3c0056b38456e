// Every host file call of a run, failed in turn. A failed call either fails
// the run, with one line naming the right file, the earlier value file as it
// was and no temporary file left, or was not needed (a short count, or a call
// the run has a fallback for) and the run completes with the right values.
// Once an update in place has begun to copy its values in, a failure leaves
// them copied up to where it struck and the earlier file's bytes after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::partly_copied;
using garvo_test::read_file;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

const std::string EARLIER_OUTPUT = "earlier value file";

// Records every host call and fails the one at `fail_at`.
struct CallLog {
  std::vector<host::Call> calls;
  std::size_t fail_at = SIZE_MAX;
  host::InjectedFault fault;
};

CallLog* active_log = nullptr;

bool record_and_inject(host::Call call, host::InjectedFault& fault) {
  const std::size_t index = active_log->calls.size();
  active_log->calls.push_back(call);
  if (index != active_log->fail_at) {
    return false;
  }
  fault = active_log->fault;
  return true;
}

struct RunOutcome {
  int status;
  std::string errors;
  std::string output;
  std::vector<std::string> entries;
};

struct Scenario {
  const char* name;
  // Makes the working directory; returns the names it holds besides the two files.
  std::function<std::vector<std::string>(const TemporaryDirectory&)> prepare;
};

std::vector<std::string> earlier_output_only(const TemporaryDirectory& directory) {
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  return {};
}

std::vector<std::string> hard_linked_earlier_output(const TemporaryDirectory& directory) {
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  std::filesystem::create_hard_link(directory / "garvo_data.dat", directory / "other_name.dat");
  return {"other_name.dat"};
}

const Scenario SCENARIOS[] = {
    {"replaced", earlier_output_only},
    {"updated_in_place", hard_linked_earlier_output},
};

// A table of two blocks of input, so that reads happen on either side of a
// block boundary.
const std::string INPUT = numbered_lines(0, 2000);

RunOutcome run_with(CallLog& log, const Scenario& scenario, std::vector<std::string>& expected_entries) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", INPUT);
  expected_entries = scenario.prepare(directory);
  expected_entries.insert(expected_entries.end(), {"garvo_data.dat", "garvo_data.txt"});
  std::sort(expected_entries.begin(), expected_entries.end());
  std::string errors;
  active_log = &log;
  host::set_fault_injector(record_and_inject);
  const int status = convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors);
  host::set_fault_injector(nullptr);
  active_log = nullptr;
  return {status, errors, read_file(directory / "garvo_data.dat"), directory.entries()};
}

std::size_t first_index(const std::vector<host::Call>& calls, host::Call call, std::size_t from = 0) {
  return static_cast<std::size_t>(std::find(calls.begin() + static_cast<long>(from), calls.end(), call) -
                                  calls.begin());
}

bool moves_bytes(host::Call call) { return call == host::Call::read || call == host::Call::write; }

// Calls whose failure the run gets round: a temporary file without a name
// gives way to a named one.
bool has_fallback(host::Call call) {
  return call == host::Call::create_unnamed || call == host::Call::give_name;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class HostFault : public testing::TestWithParam<Scenario> {};

TEST_P(HostFault, EveryCallFailedInTurnKeepsThePromise) {
  const Scenario& scenario = GetParam();
  CallLog clean;
  std::vector<std::string> entries;
  const RunOutcome expected = run_with(clean, scenario, entries);
  ASSERT_EQ(0, expected.status) << expected.errors;
  ASSERT_EQ(1'351'680U, expected.output.size());
  const std::vector<host::Call>& calls = clean.calls;

  // Reads of the table come first; the in-place update reads its values
  // back after a rewind. From the replacement on, or from the first byte
  // written into the value file in place, the value file is no longer the
  // earlier one.
  const std::size_t rewind_at = first_index(calls, host::Call::rewind);
  const std::size_t new_file_from =
      std::min(first_index(calls, host::Call::replace) + 1, first_index(calls, host::Call::write, rewind_at));
  const bool in_place = rewind_at < calls.size();

  const host::InjectedFault faults[] = {{std::make_error_code(std::errc::io_error)},
                                        {std::make_error_code(std::errc::no_space_on_device)},
                                        {{}, true}};
  int runs = 0;
  for (std::size_t index = 0; index < calls.size(); ++index) {
    for (const host::InjectedFault& fault : faults) {
      if (fault.short_count && !moves_bytes(calls[index])) {
        continue;
      }
      CallLog log{{}, index, fault};
      const RunOutcome outcome = run_with(log, scenario, entries);
      ++runs;
      SCOPED_TRACE("call " + std::to_string(index) + " of " + std::to_string(calls.size()) +
                   (fault.short_count ? ", short count" : ", " + fault.error.message()));
      EXPECT_EQ(entries, outcome.entries);
      if (fault.short_count || has_fallback(calls[index])) {
        EXPECT_EQ(0, outcome.status) << outcome.errors;
        EXPECT_TRUE(same_bytes(expected.output, outcome.output));
        continue;
      }
      const bool reading_table = calls[index] == host::Call::open_for_reading ||
                                 (calls[index] == host::Call::read && index < rewind_at);
      const std::string file = reading_table ? "garvo_data.txt" : "garvo_data.dat";
      EXPECT_EQ(1, outcome.status);
      EXPECT_TRUE(outcome.errors.find(file + ": " + fault.error.message() + "\n") != std::string::npos &&
                  std::count(outcome.errors.begin(), outcome.errors.end(), '\n') == 1)
          << outcome.errors;
      if (index < new_file_from) {
        EXPECT_EQ(EARLIER_OUTPUT, outcome.output);
      } else if (in_place) {
        EXPECT_TRUE(partly_copied(outcome.output, EARLIER_OUTPUT, expected.output))
            << "value file of " << outcome.output.size() << " bytes";
      } else {
        EXPECT_TRUE(same_bytes(expected.output, outcome.output));
      }
    }
  }
  std::cout << scenario.name << ": " << calls.size() << " host calls, " << runs
            << " runs with one call failed\n";
}

INSTANTIATE_TEST_SUITE_P(Run, HostFault, testing::ValuesIn(SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

// The order that makes a replacement durable: the values reach the disk
// before they take the value file's name, and the name after.
TEST(HostCalls, ValuesAreOnDiskBeforeTheyReplaceTheFileAndTheDirectoryIsSyncedAfter) {
  CallLog log;
  std::vector<std::string> entries;
  ASSERT_EQ(0, run_with(log, SCENARIOS[0], entries).status);
  const auto& calls = log.calls;
  const std::size_t sync_at = first_index(calls, host::Call::sync);
  const std::size_t replace_at = first_index(calls, host::Call::replace);
  ASSERT_LT(replace_at, calls.size());
  EXPECT_LT(calls.rend() - std::find(calls.rbegin(), calls.rend(), host::Call::write), sync_at + 1);
  // Between them only the temporary file's naming or closing.
  EXPECT_EQ(sync_at + 2, replace_at);
  EXPECT_TRUE(calls.at(sync_at + 1) == host::Call::give_name || calls.at(sync_at + 1) == host::Call::close);
  EXPECT_EQ(replace_at + 1, first_index(calls, host::Call::sync_directory));
}

TEST(HostCalls, InPlaceUpdateCopiesTheValuesBackThenCutsAndSyncs) {
  CallLog log;
  std::vector<std::string> entries;
  ASSERT_EQ(0, run_with(log, SCENARIOS[1], entries).status);
  const auto& calls = log.calls;
  const std::size_t rewind_at = first_index(calls, host::Call::rewind);
  ASSERT_LT(rewind_at, calls.size());
  const std::size_t truncate_at = first_index(calls, host::Call::truncate, rewind_at);
  EXPECT_EQ(host::Call::sync, calls.at(truncate_at + 1));
  EXPECT_EQ(host::Call::close, calls.at(truncate_at + 2));
  EXPECT_EQ(calls.size(), first_index(calls, host::Call::replace));
}

}  // namespace
