// Runs the built converter where it works, as a user starts it: in its
// working directory on POSIX hosts, at the root of drive C on Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"

namespace garvo_test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string standard_output;
  std::string standard_error;
};

#ifdef _WIN32

// The root of drive C, where the Windows program always reads and writes:
// cleared of the program's files before and after each test. Lists only those.
class ProgramDirectory {
 public:
  ProgramDirectory() { clear(); }
  ~ProgramDirectory() { clear(); }
  ProgramDirectory(const ProgramDirectory&) = delete;
  ProgramDirectory& operator=(const ProgramDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      if (const std::string name = entry.path().filename().string(); name.starts_with("garvo_data")) {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  void clear() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      if (entry.path().filename().string().starts_with("garvo_data")) {
        found.push_back(entry.path());  // as the host names it, whatever its letters
      }
    }
    std::error_code ignored;
    for (const auto& path : found) {
      std::filesystem::remove_all(path, ignored);
    }
  }

  std::filesystem::path path_ = "C:\\";
};

struct ProgramOptions {
  std::vector<std::string> arguments{};
  std::string program{};         // another of the built programs, in place of the converter
  std::wstring raw_arguments{};  // appended to the command line as they stand, after the arguments
};

// The built programs, as ProgramOptions::program names them.
inline const std::string CHECK_PROGRAM = "garvo-check.exe";
inline const std::string DUMP_PROGRAM = "garvo-dump.exe";

// A program built beside the test program: garvo-convert.exe unless named.
inline std::filesystem::path built_program(const std::string& name = "garvo-convert.exe") {
  std::wstring module(MAX_PATH, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  return std::filesystem::path(module).parent_path() / name;
}

inline std::filesystem::path converter_path() { return built_program(); }

// An argument as a person types it at the prompt, and as Explorer passes a
// dropped file: quoted where it holds a space. `argument` is UTF-8.
inline std::wstring command_line_word(const std::string& argument) {
  const std::wstring word = std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring();
  return word.empty() || word.find_first_of(L" \t") != std::wstring::npos ? L"\"" + word + L"\"" : word;
}

inline HANDLE inheritable_output(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline ProgramResult run_converter(const ProgramDirectory& directory, const ProgramOptions& options = {}) {
  std::random_device random;
  const auto capture = std::filesystem::temp_directory_path() / ("garvo-run-" + std::to_string(random()));
  const auto stdout_path = capture.string() + ".out";
  const auto stderr_path = capture.string() + ".err";
  const HANDLE out = inheritable_output(stdout_path);
  const HANDLE err = inheritable_output(stderr_path);
  const std::filesystem::path program =
      options.program.empty() ? built_program() : built_program(options.program);
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  for (const auto& argument : options.arguments) {
    command_line += L" " + command_line_word(argument);
  }
  command_line += options.raw_arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  ProgramResult result;
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     directory.path().c_str(), &startup, &process)) {
    DWORD status = 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    if (GetExitCodeProcess(process.hProcess, &status)) {
      result.status = static_cast<int>(status);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.standard_output = read_file(stdout_path);
  result.standard_error = read_file(stderr_path);
  // Under wine the capture of a program that made a console of its own (the
  // console launcher's) is now and then still held open a moment after the
  // program ends: it is left in the temporary directory then.
  std::error_code held;
  std::filesystem::remove(stdout_path, held);
  std::filesystem::remove(stderr_path, held);
  return result;
}

#else

// The program's working directory: a fresh temporary directory.
using ProgramDirectory = TemporaryDirectory;

struct ProgramOptions {
  std::vector<std::string> arguments{};
  std::optional<rlim_t> file_size_limit{};                    // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<rlim_t> cpu_seconds_limit{};                  // RLIMIT_CPU: SIGXCPU ends a hang
  std::optional<rlim_t> address_space_limit{};                // RLIMIT_AS: memory runs out there
  std::optional<std::filesystem::path> peak_memory_report{};  // run through the launcher
  bool as_nobody = false;               // run as the unprivileged user nobody (the tests run as root)
  std::vector<std::string> launcher{};  // a command that starts the program, such as a tracer
  std::optional<std::filesystem::path> temporary_directory{};  // TMPDIR
  std::string run_name{};  // tells apart the captured output of runs at once in one directory
  std::string program{};   // another of the built programs, in place of the converter
  std::optional<std::filesystem::path> standard_input{};
  std::optional<std::filesystem::path> standard_output{};  // in place of the captured output
  std::optional<std::filesystem::path> standard_error{};   // in place of the captured errors
  bool output_to_closed_pipe = false;                      // standard output a pipe nobody reads
  bool ignore_broken_pipe = false;                         // SIGPIPE ignored, as some shells leave it
  std::vector<int> ignored_signals{};      // ignored when the program starts, as nohup leaves SIGHUP
  std::vector<std::string> environment{};  // "NAME=VALUE" set and "NAME" removed in the program's
};

// The built programs, as ProgramOptions::program names them.
inline const std::string CHECK_PROGRAM = GARVO_CHECK_PATH;
inline const std::string DUMP_PROGRAM = GARVO_DUMP_PATH;

inline constexpr uid_t NOBODY = 65534;
inline constexpr gid_t NOGROUP = 65534;

// A program built for another processor starts through its emulator: the
// kernel here runs only its own processor's binaries.
inline constexpr std::string_view EMULATOR = GARVO_EMULATOR;

inline void add_program(std::vector<std::string>& command, const std::string& program) {
  if (!EMULATOR.empty()) {
    command.emplace_back(EMULATOR);
  }
  command.push_back(program);
}

// A started program; wait_for_converter collects its result.
struct RunningProgram {
  pid_t process = -1;
  std::filesystem::path stdout_path;
  std::filesystem::path stderr_path;
  std::filesystem::path program_copy;  // removed when the program has ended
};

inline RunningProgram start_converter(const TemporaryDirectory& directory,
                                      const ProgramOptions& options = {}) {
  RunningProgram running;
  const std::string capture = directory.path().filename().string() + options.run_name;
  const auto& stdout_path = running.stdout_path = directory.path().parent_path() / (capture + ".out");
  const auto& stderr_path = running.stderr_path = directory.path().parent_path() / (capture + ".err");
  std::vector<std::string> command = options.launcher;
  if (options.peak_memory_report) {
    add_program(command, GARVO_MEASURE_RUN_PATH);
    command.push_back(options.peak_memory_report->string());
  }
  if (options.as_nobody) {
    // The build tree may be out of nobody's reach: run a copy from beside
    // the working directory.
    running.program_copy =
        directory.path().parent_path() / (directory.path().filename().string() + ".program");
    std::filesystem::copy_file(GARVO_CONVERT_PATH, running.program_copy);
    std::filesystem::permissions(running.program_copy, std::filesystem::perms(0755));
    add_program(command, running.program_copy.string());
  } else {
    add_program(command, options.program.empty() ? GARVO_CONVERT_PATH : options.program);
  }
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  int unread_pipe[2] = {-1, -1};
  if (options.output_to_closed_pipe && pipe(unread_pipe) == 0) {
    close(unread_pipe[0]);
  }
  // Everything the child needs is made before the fork: a test may have a
  // thread of its own running (a pipe's writer), and a child of a process
  // with threads may call only what is safe in a signal handler until it
  // execs; a lock that thread held would otherwise stay held in the child,
  // which then hangs (seen under qemu-user).
  const std::string output_path = options.standard_output.value_or(stdout_path).string();
  const std::string error_path = options.standard_error.value_or(stderr_path).string();
  const std::string input_path = options.standard_input.value_or("/dev/null").string();
  const std::string working_directory = directory.path().string();
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  const auto set_variable = [&environment](const std::string& name, const std::string* value) {
    std::erase_if(environment, [&name](const std::string& entry) { return entry.starts_with(name + "="); });
    if (value != nullptr) {
      environment.push_back(name + "=" + *value);
    }
  };
  if (options.temporary_directory) {
    const std::string directory_name = options.temporary_directory->string();
    set_variable("TMPDIR", &directory_name);
  }
  for (const std::string& variable : options.environment) {
    const std::size_t equals = variable.find('=');
    if (equals == std::string::npos) {
      set_variable(variable, nullptr);
    } else {
      const std::string value = variable.substr(equals + 1);
      set_variable(variable.substr(0, equals), &value);
    }
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  const pid_t child = running.process = fork();
  if (child == 0) {
    const int out = options.output_to_closed_pipe
                        ? unread_pipe[1]
                        : open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open(input_path.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
        chdir(working_directory.c_str()) != 0) {
      _exit(126);
    }
    std::signal(SIGPIPE, options.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
    for (const int signal_number : options.ignored_signals) {
      std::signal(signal_number, SIG_IGN);
    }
    if (options.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.cpu_seconds_limit) {
      const rlimit limit{*options.cpu_seconds_limit, *options.cpu_seconds_limit};
      const rlimit no_core_file{0, 0};
      setrlimit(RLIMIT_CPU, &limit);
      setrlimit(RLIMIT_CORE, &no_core_file);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.as_nobody && (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0)) {
      _exit(126);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (unread_pipe[1] >= 0) {
    close(unread_pipe[1]);
  }
  return running;
}

inline ProgramResult wait_for_converter(const RunningProgram& running) {
  ProgramResult result;
  int status = 0;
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
  if (!running.program_copy.empty()) {
    std::filesystem::remove(running.program_copy);
  }
  return result;
}

inline ProgramResult run_converter(const TemporaryDirectory& directory, const ProgramOptions& options = {}) {
  return wait_for_converter(start_converter(directory, options));
}

// A helper forked from the test, with `Shared` in memory both see. A test
// that feeds a pipe while its programs run does it from a process, not a
// thread: the test forks those programs meanwhile, and a fork of a process
// with a second thread running hangs at times under qemu-user.
template <typename Shared>
class HelperProcess {
 public:
  template <typename Work>
  explicit HelperProcess(Work work)
      : shared_(static_cast<Shared*>(
            mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (shared_ == MAP_FAILED) {
      std::abort();
    }
    new (shared_) Shared{};
    process_ = fork();
    if (process_ == 0) {
      work(*shared_);
      _exit(0);  // the test's own exit handlers are not the helper's
    }
  }
  ~HelperProcess() {
    wait();
    munmap(shared_, sizeof(Shared));
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  Shared& shared() { return *shared_; }
  void wait() {
    if (process_ > 0) {
      waitpid(process_, nullptr, 0);
    }
    process_ = -1;
  }

 private:
  Shared* shared_;
  pid_t process_ = -1;
};

// Waits, a millisecond at a time, until `done` holds or `limit` has passed.
template <typename Condition>
bool poll_until(Condition done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Writes `text` into the named pipe, then holds it open without writing
// until released, as a producer that pauses would.
class PausingWriter {
 public:
  PausingWriter(const std::filesystem::path& pipe, const std::string& text)
      : helper_([&pipe, &text](State& state) {
          const int descriptor = ::open(pipe.c_str(), O_WRONLY);
          if (descriptor >= 0) {
            state.sent = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
          }
          state.tried = true;
          poll_until([&state] { return state.released.load(); }, std::chrono::seconds(30));
          if (descriptor >= 0) {
            ::close(descriptor);
          }
        }) {}
  ~PausingWriter() { release(); }
  PausingWriter(const PausingWriter&) = delete;
  PausingWriter& operator=(const PausingWriter&) = delete;

  // Whether the writer still holds the pipe, having sent everything.
  bool holding() { return helper_.shared().sent && !helper_.shared().released; }
  void wait_until_sent() {
    poll_until([this] { return helper_.shared().tried || helper_.shared().released; }, std::chrono::hours(1));
  }
  void release() { helper_.shared().released = true; }

 private:
  struct State {
    std::atomic<bool> tried = false;
    std::atomic<bool> sent = false;
    std::atomic<bool> released = false;
  };
  HelperProcess<State> helper_;
};

// Whether strace can start the program and inject faults and signals into
// its calls: it must be installed, and the program must run natively and
// without the leak sanitizer, which stops under a tracer.
inline bool strace_can_inject() {
  if (!EMULATOR.empty() || SANITIZED) {
    return false;
  }
  TemporaryDirectory directory;
  const ProgramResult result = run_converter(
      directory,
      {.launcher = {"strace", "-qq", "-o", "/dev/null", "-e", "inject=openat:error=ENOENT:when=1000"}});
  return result.status == 1;  // the program's own "no such file", not strace missing (127)
}

#endif

}  // namespace garvo_test
