// Runs the built converter in a directory, as a user starts it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace garvo_test {

// An exit with status 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal
// 9. Status -1 with signal 0 means that the fork or the wait failed.
struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string standard_output;
  std::string standard_error;
};

struct ProgramOptions {
  std::vector<std::string> arguments{};
  std::optional<rlim_t> file_size_limit{};                    // RLIMIT_FSIZE, with SIGXFSZ ignored
  // The launcher turns a death by signal into an exit status of 128 plus the signal, so signal 9
  // arrives here as status 137 with signal 0.
  std::optional<std::filesystem::path> peak_memory_report{};  // run through the launcher
  bool as_nobody = false;  // run as the unprivileged user nobody (the tests run as root)
};

inline constexpr uid_t NOBODY = 65534;
inline constexpr gid_t NOGROUP = 65534;

// A started program; wait_for_converter collects its result.
struct RunningProgram {
  pid_t process = -1;
  std::filesystem::path stdout_path;
  std::filesystem::path stderr_path;
};

inline RunningProgram start_converter(const TemporaryDirectory& directory,
                                      const ProgramOptions& options = {}) {
  RunningProgram running;
  // Beside the directory, not in it, so that its entries stay those of the run: /tmp/abc gets
  // /tmp/abc.out. Two runs at once in one directory would share these files.
  const auto& stdout_path = running.stdout_path =
      directory.path().parent_path() / (directory.path().filename().string() + ".out");
  const auto& stderr_path = running.stderr_path =
      directory.path().parent_path() / (directory.path().filename().string() + ".err");
  std::vector<std::string> command;
  if (options.peak_memory_report) {
    command = {GARVO_MEASURE_RUN_PATH, options.peak_memory_report->string()};
  }
  command.push_back(GARVO_CONVERT_PATH);
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const pid_t child = running.process = fork();
  if (child == 0) {
    // Opened before chdir, so that a relative path still starts from the test's own working
    // directory.
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(directory.path().c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers copied from the test process. 126 marks a
      // failed setup, 127 a failed execv.
      _exit(126);
    }
    std::signal(SIGPIPE, SIG_DFL);
    if (options.file_size_limit) {
      // An ignored signal stays ignored across execv, so a write past the limit fails with EFBIG
      // instead of killing the program.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The user changes last: after setuid the process may no longer change its groups.
    if (options.as_nobody && (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0)) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return running;
}

// Call it once for each start: it reaps the process and deletes both output files after reading
// them.
inline ProgramResult wait_for_converter(const RunningProgram& running) {
  ProgramResult result;
  int status = 0;
  // After a failed fork process is -1, which waitpid would take to mean any child.
  if (running.process > 0 && waitpid(running.process, &status, 0) == running.process) {
    if (WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
    }
  }
  result.standard_output = read_file(running.stdout_path);
  result.standard_error = read_file(running.stderr_path);
  std::filesystem::remove(running.stdout_path);
  std::filesystem::remove(running.stderr_path);
  return result;
}

inline ProgramResult run_converter(const TemporaryDirectory& directory, const ProgramOptions& options = {}) {
  return wait_for_converter(start_converter(directory, options));
}

}  // namespace garvo_test
