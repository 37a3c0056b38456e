// Runs the built converter in a directory, as a user starts it.
#pragma once

#include <fcntl.h>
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

struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string standard_output;
  std::string standard_error;
};

struct ProgramOptions {
  std::vector<std::string> arguments{};
  std::optional<rlim_t> file_size_limit{};                    // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<std::filesystem::path> peak_memory_report{};  // run through the launcher
};

inline ProgramResult run_converter(const TemporaryDirectory& directory, const ProgramOptions& options = {}) {
  const auto stdout_path = directory.path().parent_path() / (directory.path().filename().string() + ".out");
  const auto stderr_path = directory.path().parent_path() / (directory.path().filename().string() + ".err");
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

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(directory.path().c_str()) != 0) {
      _exit(126);
    }
    std::signal(SIGPIPE, SIG_DFL);
    if (options.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.standard_output = read_file(stdout_path);
  result.standard_error = read_file(stderr_path);
  std::filesystem::remove(stdout_path);
  std::filesystem::remove(stderr_path);
  return result;
}

}  // namespace garvo_test
