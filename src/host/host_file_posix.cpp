// The host file module on POSIX hosts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_file.hpp"
#include "host/host_file_seam.hpp"

namespace host {
namespace {

using seam::call_host;

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code result_of(int status) { return status == 0 ? std::error_code{} : last_error(); }

std::error_code open_file(const std::filesystem::path& path, int flags, File& file) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return last_error();
  }
  file = {descriptor, true};
  return {};
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev),   static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_nlink), static_cast<std::uint32_t>(status.st_mode & 07777),
          static_cast<std::uint32_t>(status.st_uid),   static_cast<std::uint32_t>(status.st_gid)};
}

// The file that an interrupt removes; a fixed buffer, since the signal
// handler may not allocate, read only while the flag says it is whole.
char interrupt_removes[PATH_MAX + 1];
volatile std::sig_atomic_t removal_armed = 0;
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_end(int signal_number) {
  if (removal_armed != 0) {
    ::unlink(interrupt_removes);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path, File& file) {
  return call_host(Call::open_for_reading, {&file, &path}, [&] { return open_file(path, O_RDONLY, file); });
}

File standard_input() { return {STDIN_FILENO, false}; }

File standard_output() { return {STDOUT_FILENO, false}; }

File standard_error() { return {STDERR_FILENO, false}; }

bool is_terminal(File file) { return ::isatty(file.handle) == 1; }

bool enable_colour(File file) {
  const char* terminal = std::getenv("TERM");
  return is_terminal(file) && terminal != nullptr && std::string_view(terminal) != "dumb";
}

std::error_code write_text(std::string_view text) {
  return write_all(standard_output(), text.data(), text.size());
}

int arguments(int argc, const char* const* argv, std::vector<std::string>& utf8) {
  utf8.assign(argv + std::min(argc, 1), argv + argc);
  return 0;
}

// A terminal's session outlives the program: nothing to keep open.
bool has_console_of_its_own() { return false; }

void wait_for_enter() {}

void write_error_line(std::string_view line) {
  const std::string text = std::string(line) + '\n';
  static_cast<void>(write_all({STDERR_FILENO, false}, text.data(), text.size()));
}

std::error_code read_some(File file, char* buffer, std::size_t capacity, std::size_t& count) {
  InjectedFault fault;
  if (seam::injected(Call::read, fault)) {
    if (!fault.short_count) {
      return fault.error;
    }
    capacity = std::max<std::size_t>(capacity / 2, 1);
  }
  ssize_t got = 0;
  do {
    got = ::read(file.handle, buffer, capacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return last_error();
  }
  count = static_cast<std::size_t>(got);
  return {};
}

std::error_code open_existing_for_writing(const std::filesystem::path& path, File& file) {
  return call_host(Call::open_existing_for_writing, {&file, &path},
                   [&] { return open_file(path, O_WRONLY, file); });
}

std::error_code create_through_link(const std::filesystem::path& link, File& file) {
  return call_host(Call::create_through_link, {&file, &link},
                   [&] { return open_file(link, O_WRONLY | O_CREAT, file); });
}

bool is_symbolic_link(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
  return call_host(Call::resolve, {nullptr, &path}, [&] {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      return last_error();
    }
    resolved = real;
    std::free(real);
    return std::error_code{};
  });
}

std::error_code identify(File file, FileIdentity& identity) {
  return call_host(Call::identify, {&file}, [&] {
    struct stat status {};
    if (::fstat(file.handle, &status) != 0) {
      return last_error();
    }
    identity = identity_of(status);
    return std::error_code{};
  });
}

std::error_code identify(const std::filesystem::path& path, FileIdentity& identity) {
  return call_host(Call::identify, {nullptr, &path}, [&] {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      return last_error();
    }
    identity = identity_of(status);
    return std::error_code{};
  });
}

// Makes the file named `path` by `make_file` with interrupts held back, and
// arms its removal when it is made: no interrupt can fall between the
// name's making and its removal being armed.
template <class MakeFile>
std::error_code named_with_removal_armed(const std::filesystem::path& path, MakeFile make_file) {
  sigset_t interrupts;
  sigset_t previous;
  sigemptyset(&interrupts);
  for (const int signal_number : INTERRUPTS) {
    sigaddset(&interrupts, signal_number);
  }
  ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
  const std::error_code error = make_file();
  if (!error) {
    remove_on_interrupt(path);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// New files get 0666 less the umask: the permissions any newly created file gets.
std::error_code create_exclusive(const std::filesystem::path& path, File& file) {
  return call_host(Call::create_exclusive, {&file, &path}, [&] {
    return named_with_removal_armed(path, [&] { return open_file(path, O_RDWR | O_CREAT | O_EXCL, file); });
  });
}

// GARVO_WITHOUT_UNNAMED_FILES builds the program as it runs on a host or file
// system that refuses such files, so that tests can run that path too.
std::error_code create_unnamed(const std::filesystem::path& directory, File& file) {
  return call_host(Call::create_unnamed, {&file, &directory}, [&] {
#if defined(O_TMPFILE) && !defined(GARVO_WITHOUT_UNNAMED_FILES)
    return open_file(directory.empty() ? "." : directory, O_RDWR | O_TMPFILE, file);
#else
    return std::make_error_code(std::errc::operation_not_supported);
#endif
  });
}

// Linking the open file by its /proc name needs no privilege, where linking
// it by its descriptor (AT_EMPTY_PATH) does.
std::error_code give_name(File file, const std::filesystem::path& path) {
  return call_host(Call::give_name, {&file, nullptr, &path}, [&] {
    const std::string open_name = "/proc/self/fd/" + std::to_string(file.handle);
    return named_with_removal_armed(path, [&] {
      return result_of(::linkat(AT_FDCWD, open_name.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
    });
  });
}

std::error_code lock(File file) {
  return call_host(Call::lock, {&file}, [&] {
    int status = 0;
    do {
      status = ::flock(file.handle, LOCK_EX);
    } while (status != 0 && errno == EINTR);
    return result_of(status);
  });
}

std::error_code write_all(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t attempt = size;
    InjectedFault fault;
    if (seam::injected(Call::write, fault)) {
      if (!fault.short_count) {
        return fault.error;
      }
      attempt = std::max<std::size_t>(size / 2, 1);
    }
    const ssize_t written = ::write(file.handle, bytes, attempt);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return last_error();
    }
    seam::record(Call::write, {&file, nullptr, nullptr, bytes, static_cast<std::uint64_t>(written)});
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::error_code rewind(File file) {
  return call_host(Call::rewind, {&file},
                   [&] { return ::lseek(file.handle, 0, SEEK_SET) == 0 ? std::error_code{} : last_error(); });
}

std::error_code truncate(File file, std::uint64_t size) {
  return call_host(Call::truncate, {&file, nullptr, nullptr, nullptr, size},
                   [&] { return result_of(::ftruncate(file.handle, static_cast<off_t>(size))); });
}

std::error_code copy_access(File file, const FileIdentity& earlier) {
  return call_host(Call::copy_access, {&file}, [&] {
    // Owner and group first: changing them may clear the set-user-ID and
    // set-group-ID bits, which the mode then restores. Where the owner may
    // not be given away, the group may still be one of the process's own.
    if (::fchown(file.handle, earlier.owner, earlier.group) != 0) {
      static_cast<void>(::fchown(file.handle, static_cast<uid_t>(-1), earlier.group));
    }
    return result_of(::fchmod(file.handle, earlier.mode));
  });
}

std::error_code sync(File file) {
  return call_host(Call::sync, {&file}, [&] { return result_of(::fsync(file.handle)); });
}

std::error_code close(File& file) {
  if (!file.open) {
    return {};
  }
  file.open = false;
  if (const auto error = seam::injected_error(Call::close)) {
    ::close(file.handle);
    return error;
  }
  // After a failed close the descriptor is gone all the same; it is never
  // closed twice.
  const std::error_code error = result_of(::close(file.handle));
  seam::record(Call::close, {&file});
  return error;
}

void release(File& file) {
  if (file.open) {
    file.open = false;
    ::close(file.handle);
    seam::record(Call::close, {&file});
  }
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to, bool) {
  return call_host(Call::replace, {nullptr, &from, &to},
                   [&] { return result_of(::rename(from.c_str(), to.c_str())); });
}

std::error_code sync_directory(const std::filesystem::path& directory) {
  return call_host(Call::sync_directory, {nullptr, &directory}, [&] {
    const int descriptor =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      return last_error();
    }
    std::error_code error = result_of(::fsync(descriptor));
    // Some file systems cannot sync a directory at all; there is nothing
    // more to make durable on them.
    if (error == std::errc::invalid_argument) {
      error.clear();
    }
    ::close(descriptor);
    return error;
  });
}

std::error_code remove(const std::filesystem::path& path) {
  return call_host(Call::remove, {nullptr, &path}, [&] { return result_of(::unlink(path.c_str())); });
}

// A signal ignored when the program started stays ignored, as under nohup
// or in a shell's background job: the person who started it chose so.
void watch_interrupts() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : INTERRUPTS) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (const int signal_number : INTERRUPTS) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      ::sigaction(signal_number, &action, nullptr);
    }
  }
}

void remove_on_interrupt(const std::filesystem::path& path) {
  const std::string& native = path.native();
  removal_armed = 0;
  if (native.size() >= sizeof interrupt_removes) {
    return;  // longer than any path the host can open
  }
  std::memcpy(interrupt_removes, native.c_str(), native.size() + 1);
  removal_armed = 1;
}

void forget_on_interrupt() { removal_armed = 0; }

}  // namespace host
