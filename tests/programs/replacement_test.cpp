// How the built program replaces the value file that was there: keeping its
// access, through links as any program that writes to it would, in place
// where it may not be replaced, and never held up by a pausing pipe nor
// leaving a temporary file behind when it is interrupted. POSIX only: these
// are the host's permissions, links, pipes and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::PausingWriter;
using garvo_test::ProgramOptions;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

const std::string EARLIER_OUTPUT = "earlier value file";
const std::string TABLE = numbered_lines(0, 40);

struct stat status_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
  return status;
}

// The value file that TABLE gives, made once by the program itself.
const std::string& converted_table() {
  static const std::string output = [] {
    TemporaryDirectory directory;
    write_file(directory / "garvo_data.txt", TABLE);
    EXPECT_EQ(0, run_converter(directory).status);
    return read_file(directory / "garvo_data.dat");
  }();
  return output;
}

std::string listing(const TemporaryDirectory& directory) {
  std::string names;
  for (const auto& name : directory.entries()) {
    names += name + " ";
  }
  return names;
}

struct ReplacementCase {
  const char* name;
  std::function<void(const TemporaryDirectory&)> prepare;
  ProgramOptions options;
  std::function<void(const TemporaryDirectory&, const ProgramResult&)> check;
};

// TABLE is short: the one thing to say of it.
const std::string SHORT_TABLE_WARNING =
    "garvo-convert: garvo_data.txt: warning: the table ends after 40 record lines: the remaining 33,752 "
    "records "
    "repeat the last (garvo-check garvo_data.txt shows where)\n";

void expect_converted(const ProgramResult& result) {
  EXPECT_EQ(0, result.status) << result.standard_error;
  EXPECT_EQ(SHORT_TABLE_WARNING, result.standard_error);
}

// "elsewhere/real.dat", named by the link garvo_data.dat.
void link_to_elsewhere(const TemporaryDirectory& directory, bool target_exists) {
  std::filesystem::create_directory(directory / "elsewhere");
  if (target_exists) {
    write_file(directory / "elsewhere" / "real.dat", EARLIER_OUTPUT);
  }
  std::filesystem::create_symlink("elsewhere/real.dat", directory / "garvo_data.dat");
}

void expect_link_target_converted(const TemporaryDirectory& directory, const ProgramResult& result) {
  expect_converted(result);
  EXPECT_TRUE(std::filesystem::is_symlink(directory / "garvo_data.dat"));
  EXPECT_TRUE(same_bytes(converted_table(), read_file(directory / "elsewhere" / "real.dat")));
  EXPECT_EQ((std::vector<std::string>{"elsewhere", "garvo_data.dat", "garvo_data.txt"}), directory.entries());
  EXPECT_EQ(1U, std::distance(std::filesystem::directory_iterator(directory / "elsewhere"),
                              std::filesystem::directory_iterator()));
}

const ReplacementCase REPLACEMENT_CASES[] = {
    {"private_mode_kept",
     [](const TemporaryDirectory& directory) { ::chmod((directory / "garvo_data.dat").c_str(), 0600); },
     {},
     [](const TemporaryDirectory& directory, const ProgramResult& result) {
       expect_converted(result);
       EXPECT_EQ(0600U, status_of(directory / "garvo_data.dat").st_mode & 07777);
     }},
    {"owner_and_group_kept",
     [](const TemporaryDirectory& directory) {
       ASSERT_EQ(0, ::chown((directory / "garvo_data.dat").c_str(), garvo_test::NOBODY, garvo_test::NOGROUP));
       ::chmod((directory / "garvo_data.dat").c_str(), 0640);
     },
     {},
     [](const TemporaryDirectory& directory, const ProgramResult& result) {
       expect_converted(result);
       const struct stat status = status_of(directory / "garvo_data.dat");
       EXPECT_EQ(garvo_test::NOBODY, status.st_uid);
       EXPECT_EQ(garvo_test::NOGROUP, status.st_gid);
       EXPECT_EQ(0640U, status.st_mode & 07777);
     }},
    {"symbolic_link_target_updated_and_link_kept",
     [](const TemporaryDirectory& directory) {
       std::filesystem::remove(directory / "garvo_data.dat");
       link_to_elsewhere(directory, true);
     },
     {},
     expect_link_target_converted},
    {"dangling_link_creates_its_target",
     [](const TemporaryDirectory& directory) {
       std::filesystem::remove(directory / "garvo_data.dat");
       link_to_elsewhere(directory, false);
     },
     {},
     expect_link_target_converted},
    {"hard_linked_file_updated_in_place",
     [](const TemporaryDirectory& directory) {
       std::filesystem::create_hard_link(directory / "garvo_data.dat", directory / "other_name.dat");
     },
     {},
     [](const TemporaryDirectory& directory, const ProgramResult& result) {
       expect_converted(result);
       EXPECT_TRUE(same_bytes(converted_table(), read_file(directory / "other_name.dat")));
       EXPECT_EQ(2U, status_of(directory / "garvo_data.dat").st_nlink);
       EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt", "other_name.dat"}),
                 directory.entries());
     }},
    {"writable_file_in_a_directory_that_is_not_updated_in_place",
     [](const TemporaryDirectory& directory) {
       ::chown((directory / "garvo_data.dat").c_str(), garvo_test::NOBODY, garvo_test::NOGROUP);
       ::chmod(directory.path().c_str(), 0755);  // nobody may not create files here
     },
     {.as_nobody = true},
     [](const TemporaryDirectory& directory, const ProgramResult& result) {
       expect_converted(result);
       EXPECT_EQ(garvo_test::NOBODY, status_of(directory / "garvo_data.dat").st_uid);
       EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
     }},
};

void PrintTo(const ReplacementCase& test_case, std::ostream* out) { *out << test_case.name; }

class Replacement : public testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, KeepsWhatAPlainWriterWould) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changes owners and drops privileges: needs root";
  }
  const ReplacementCase& test_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", TABLE);
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  test_case.prepare(directory);
  const ProgramResult result = run_converter(directory, test_case.options);
  test_case.check(directory, result);
  EXPECT_TRUE(same_bytes(converted_table(), read_file(directory / "garvo_data.dat"))) << listing(directory);
}

INSTANTIATE_TEST_SUITE_P(Program, Replacement, testing::ValuesIn(REPLACEMENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// garvo-check --fix keeps the table as it was as TABLE~, as faithfully as
// the fixed table replaces the table: a new file with the table's access,
// taking the backup's name whatever that names now.
const std::string UNFIXED_TABLE = "1\t1\t1\t1 2 3 4 5 6 7 8 9 10\r\n1\t1\t2\t1 2 3 4 5 6 7 8 9 10\r\n";
const std::string FIXED_TABLE = "  1 1 1 1 2 3 4 5 6 7 8 9 10\n  1 1 2 1 2 3 4 5 6 7 8 9 10\n";
const std::string VICTIM = "another file";

struct BackupCase {
  const char* name;
  std::function<void(const TemporaryDirectory&)> prepare;
  std::function<void(const TemporaryDirectory&)> check;
  std::string table = "garvo_data.txt";  // where the fixed table goes
};

void expect_mode(const std::filesystem::path& path, mode_t mode) {
  EXPECT_EQ(mode, status_of(path).st_mode & 07777) << path;
}

const BackupCase BACKUP_CASES[] = {
    {"private_table_private_backup",
     [](const TemporaryDirectory& directory) { ::chmod((directory / "garvo_data.txt").c_str(), 0600); },
     [](const TemporaryDirectory& directory) {
       expect_mode(directory / "garvo_data.txt", 0600);
       expect_mode(directory / "garvo_data.txt~", 0600);
     }},
    {"owner_and_group_kept",
     [](const TemporaryDirectory& directory) {
       ASSERT_EQ(0, ::chown((directory / "garvo_data.txt").c_str(), garvo_test::NOBODY, garvo_test::NOGROUP));
       ::chmod((directory / "garvo_data.txt").c_str(), 0640);
     },
     [](const TemporaryDirectory& directory) {
       const struct stat status = status_of(directory / "garvo_data.txt~");
       EXPECT_EQ(garvo_test::NOBODY, status.st_uid);
       EXPECT_EQ(garvo_test::NOGROUP, status.st_gid);
       EXPECT_EQ(0640U, status.st_mode & 07777);
     }},
    {"symbolic_link_named_as_the_backup_replaced_not_followed",
     [](const TemporaryDirectory& directory) {
       write_file(directory / "victim.txt", VICTIM);
       std::filesystem::create_symlink("victim.txt", directory / "garvo_data.txt~");
     },
     [](const TemporaryDirectory& directory) {
       EXPECT_EQ(VICTIM, read_file(directory / "victim.txt"));
       EXPECT_EQ((std::vector<std::string>{"garvo_data.txt", "garvo_data.txt~", "victim.txt"}),
                 directory.entries());
     }},
    {"hard_link_named_as_the_backup_split_off",
     [](const TemporaryDirectory& directory) {
       write_file(directory / "other.txt", VICTIM);
       std::filesystem::create_hard_link(directory / "other.txt", directory / "garvo_data.txt~");
     },
     [](const TemporaryDirectory& directory) {
       EXPECT_EQ(VICTIM, read_file(directory / "other.txt"));
       EXPECT_EQ(1U, status_of(directory / "other.txt").st_nlink);
     }},
    {"table_reached_through_a_symbolic_link",
     [](const TemporaryDirectory& directory) {
       std::filesystem::create_directory(directory / "elsewhere");
       std::filesystem::rename(directory / "garvo_data.txt", directory / "elsewhere" / "real.txt");
       ::chmod((directory / "elsewhere" / "real.txt").c_str(), 0640);
       std::filesystem::create_symlink("elsewhere/real.txt", directory / "garvo_data.txt");
     },
     [](const TemporaryDirectory& directory) {
       EXPECT_TRUE(std::filesystem::is_symlink(directory / "garvo_data.txt"));
       expect_mode(directory / "elsewhere" / "real.txt", 0640);
       expect_mode(directory / "garvo_data.txt~", 0640);
       EXPECT_EQ(1U, std::distance(std::filesystem::directory_iterator(directory / "elsewhere"),
                                   std::filesystem::directory_iterator()));
     },
     "elsewhere/real.txt"},
};

void PrintTo(const BackupCase& test_case, std::ostream* out) { *out << test_case.name; }

class Backup : public testing::TestWithParam<BackupCase> {};

TEST_P(Backup, IsANewFileWithTheTablesAccess) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changes owners: needs root";
  }
  const BackupCase& test_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", UNFIXED_TABLE);
  test_case.prepare(directory);
  // As a new user's shell has it: new files readable by anyone.
  const mode_t umask = ::umask(022);
  const ProgramResult result =
      run_converter(directory, {.arguments = {"--fix", "garvo_data.txt"}, .program = GARVO_CHECK_PATH});
  ::umask(umask);
  EXPECT_EQ(1, result.status) << result.standard_output << result.standard_error;  // a short table
  EXPECT_EQ("", result.standard_error);
  EXPECT_EQ(FIXED_TABLE, read_file(directory / test_case.table));
  EXPECT_EQ(UNFIXED_TABLE, read_file(directory / "garvo_data.txt~"));
  const struct stat backup = status_of(directory / "garvo_data.txt~");
  EXPECT_TRUE(S_ISREG(backup.st_mode));
  EXPECT_EQ(1U, backup.st_nlink);
  test_case.check(directory);
}

INSTANTIATE_TEST_SUITE_P(Fix, Backup, testing::ValuesIn(BACKUP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The kernel refuses to follow another user's link in a world-writable sticky
// directory; the program must not get around that by resolving it itself.
TEST(Replacement, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "gives a link to another user: needs root";
  }
  if (read_file("/proc/sys/fs/protected_symlinks") != "1\n") {
    GTEST_SKIP() << "fs.protected_symlinks is not 1, so the kernel follows any link (.ci/run sets it)";
  }
  TemporaryDirectory elsewhere;
  write_file(elsewhere / "victim.dat", EARLIER_OUTPUT);
  TemporaryDirectory directory;
  ::chmod(directory.path().c_str(), 01777);
  write_file(directory / "garvo_data.txt", TABLE);
  std::filesystem::create_symlink(elsewhere / "victim.dat", directory / "garvo_data.dat");
  ASSERT_EQ(0, ::lchown((directory / "garvo_data.dat").c_str(), garvo_test::NOBODY, garvo_test::NOGROUP));
  const ProgramResult result = run_converter(directory);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("garvo-convert: garvo_data.dat: Permission denied\n", result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(elsewhere / "victim.dat"));
  EXPECT_EQ(std::vector<std::string>{"victim.dat"}, elsewhere.entries());
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

// The writer sends a whole table and a few lines more, which stay in the
// pipe, and then holds the pipe open: a reader that takes what each read
// returns has all it needs without waiting for the writer to let go.
TEST(Replacement, PausingPipeWriterDoesNotHoldTheRun) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string table = numbered_lines(0, RECORD_COUNT);
  TemporaryDirectory reference;
  write_file(reference / "garvo_data.txt", table);
  ASSERT_EQ(0, run_converter(reference).status);
  TemporaryDirectory directory;
  ASSERT_EQ(0, ::mkfifo((directory / "garvo_data.txt").c_str(), 0600));
  PausingWriter writer(directory / "garvo_data.txt", table + numbered_lines(RECORD_COUNT, 20));
  const ProgramResult result = run_converter(directory);
  EXPECT_TRUE(writer.holding()) << "the run waited for the writer to let go of the pipe";
  EXPECT_EQ(0, result.status) << result.standard_error;
  // The lines after the last read are told from what the run read ahead.
  EXPECT_EQ(
      "garvo-convert: garvo_data.txt: warning: at least 20 lines after the run's last read hold numbers, "
      "which the value file does not hold: the run stops after 33,792 line reads (garvo-check "
      "garvo_data.txt shows where)\n",
      result.standard_error);
  EXPECT_TRUE(same_bytes(read_file(reference / "garvo_data.dat"), read_file(directory / "garvo_data.dat")));
}

// Another run replaces the value file between this run's opening it and
// looking up what its name names: the name is reached anew, not reported as
// a file that changed.
std::filesystem::path file_to_move_in;
std::filesystem::path file_moved_over;

bool replace_file_at_first_lookup(host::Call call, host::InjectedFault&) {
  if (call == host::Call::resolve && !file_to_move_in.empty()) {
    std::filesystem::rename(file_to_move_in, file_moved_over);
    file_to_move_in.clear();
  }
  return false;
}

TEST(Replacement, FileReplacedWhileItIsOpenedIsReachedAnew) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", TABLE);
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  write_file(directory / "another_run.dat", "another run's value file");
  file_to_move_in = directory / "another_run.dat";
  file_moved_over = directory / "garvo_data.dat";
  host::set_fault_injector(replace_file_at_first_lookup);
  std::string errors;
  const int status = convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors);
  host::set_fault_injector(nullptr);
  EXPECT_EQ(0, status) << errors;
  EXPECT_TRUE(file_to_move_in.empty()) << "the value file was not looked up";
  EXPECT_TRUE(same_bytes(converted_table(), read_file(directory / "garvo_data.dat")));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

// The temporary file without a name, and the named one of hosts that cannot
// make such files: an interrupt removes it, and the run ends by that signal,
// also while another one is ignored.
struct Interruption {
  const char* name;
  const char* program;
  int signal;
  std::vector<int> ignored;
};

const Interruption INTERRUPTIONS[] = {
    {"unnamed_temporary_file_sigterm", GARVO_CONVERT_PATH, SIGTERM, {}},
    {"unnamed_temporary_file_sigint", GARVO_CONVERT_PATH, SIGINT, {}},
    {"unnamed_temporary_file_sighup", GARVO_CONVERT_PATH, SIGHUP, {}},
    {"named_temporary_file_sigterm", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGTERM, {}},
    {"named_temporary_file_sigint", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGINT, {}},
    {"named_temporary_file_sighup", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGHUP, {}},
    {"named_temporary_file_sigterm_under_nohup", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGTERM, {SIGHUP}},
    {"named_temporary_file_sighup_in_a_background_job", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGHUP, {SIGINT}},
};

void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

class InterruptedRun : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRun, LeavesNoTemporaryFile) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  ASSERT_EQ(0, ::mkfifo((directory / "garvo_data.txt").c_str(), 0600));
  // More than a pipe holds: the writer is through only once the run reads
  // the table, with the value file open.
  const std::string table = numbered_lines(0, RECORD_COUNT);
  PausingWriter writer(directory / "garvo_data.txt", table.substr(0, table.size() / 2));
  const auto running = garvo_test::start_converter(
      directory, {.program = GetParam().program, .ignored_signals = GetParam().ignored});
  writer.wait_until_sent();
  ::kill(running.process, GetParam().signal);
  const ProgramResult result = garvo_test::wait_for_converter(running);
  EXPECT_EQ(GetParam().signal, result.signal);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat"));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

INSTANTIATE_TEST_SUITE_P(Replacement, InterruptedRun, testing::ValuesIn(INTERRUPTIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal ignored when a program starts (SIGHUP under nohup, SIGINT in a
// shell's background job) stays ignored: sent while the program reads its
// input from a pipe, it changes nothing, and the run ends as the same run on
// a file does. The three programs alike.
struct IgnoredSignal {
  const char* name;
  std::string program;
  int signal;
  const char* input;  // the operand the program reads, a named pipe here
};

const IgnoredSignal IGNORED_SIGNALS[] = {
    {"convert_under_nohup", GARVO_CONVERT_PATH, SIGHUP, "garvo_data.txt"},
    {"convert_in_a_background_job", GARVO_CONVERT_PATH, SIGINT, "garvo_data.txt"},
    {"convert_with_sigterm_ignored", GARVO_CONVERT_PATH, SIGTERM, "garvo_data.txt"},
    {"convert_through_a_named_temporary_file_under_nohup", GARVO_CONVERT_NAMED_TEMPORARY_PATH, SIGHUP,
     "garvo_data.txt"},
    {"check_under_nohup", garvo_test::CHECK_PROGRAM, SIGHUP, "garvo_data.txt"},
    {"check_in_a_background_job", garvo_test::CHECK_PROGRAM, SIGINT, "garvo_data.txt"},
    {"dump_under_nohup", garvo_test::DUMP_PROGRAM, SIGHUP, "garvo_data.dat"},
};

void PrintTo(const IgnoredSignal& ignored, std::ostream* out) { *out << ignored.name; }

class SignalIgnoredAtStart : public testing::TestWithParam<IgnoredSignal> {};

TEST_P(SignalIgnoredAtStart, StaysIgnored) {
  const IgnoredSignal& ignored = GetParam();
  // Half of what the program reads, more than a pipe holds: the writer is
  // through only once the program is reading, its value file open.
  std::string input = numbered_lines(0, RECORD_COUNT);
  if (std::string(ignored.input).ends_with(".dat")) {
    TemporaryDirectory maker;
    write_file(maker / "garvo_data.txt", input);
    ASSERT_EQ(0, run_converter(maker).status);
    input = read_file(maker / "garvo_data.dat");
  }
  input.resize(input.size() / 2);
  TemporaryDirectory on_a_file;
  write_file(on_a_file / ignored.input, input);
  const ProgramResult expected =
      run_converter(on_a_file, {.arguments = {ignored.input}, .program = ignored.program});

  TemporaryDirectory directory;
  ASSERT_EQ(0, ::mkfifo((directory / ignored.input).c_str(), 0600));
  PausingWriter writer(directory / ignored.input, input);
  const auto running = garvo_test::start_converter(
      directory,
      {.arguments = {ignored.input}, .program = ignored.program, .ignored_signals = {ignored.signal}});
  writer.wait_until_sent();
  ::kill(running.process, ignored.signal);
  writer.release();
  const ProgramResult result = garvo_test::wait_for_converter(running);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(expected.status, result.status);
  EXPECT_EQ(expected.standard_output, result.standard_output);
  EXPECT_EQ(expected.standard_error, result.standard_error);
  if (ignored.program != garvo_test::DUMP_PROGRAM) {
    EXPECT_TRUE(same_bytes(read_file(on_a_file / "garvo_data.dat"), read_file(directory / "garvo_data.dat")));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalIgnoredAtStart, testing::ValuesIn(IGNORED_SIGNALS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
