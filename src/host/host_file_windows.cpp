// The host file module on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/host_file.hpp"
#include "host/host_file_seam.hpp"

namespace host {

namespace {

using seam::call_host;

// A file that another program holds open: Windows's own words for it, which
// send the user to that program rather than to the file's access rights.
class WindowsErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int) const override {
    return "The process cannot access the file because it is being used by another process";
  }
};

std::error_code in_use_by_another_process() {
  static const WindowsErrors category;
  return {ERROR_SHARING_VIOLATION, category};
}

// The host's reasons, in the same words as on every other host where one
// exists, so that messages read alike everywhere.
std::error_code error_from(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return in_use_by_another_process();
    case ERROR_ACCESS_DENIED:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code last_error() { return error_from(::GetLastError()); }

std::error_code result_of(BOOL succeeded) { return succeeded ? std::error_code{} : last_error(); }

// Opening a directory as a file is refused as an access right; say what it is.
std::error_code open_error(const std::filesystem::path& path) {
  const DWORD code = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return error_from(code);
}

std::error_code open_file(const std::filesystem::path& path, DWORD access, DWORD disposition, File& file) {
  // Others may read and write as they could with the C runtime's files, and
  // delete: an interrupt removes the temporary file while it is open.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return open_error(path);
  }
  file = {handle, true};
  return {};
}

// The file that an interrupt removes; a fixed buffer, read by the handler's
// thread only while the flag says it is whole.
wchar_t interrupt_removes[32768];
volatile LONG removal_armed = 0;

// A Ctrl-C that the process was started to ignore (a process group of its
// own, or a parent that ignores it) reaches no handler: it stays ignored.
BOOL WINAPI remove_and_end(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && removal_armed != 0) {
    ::DeleteFileW(interrupt_removes);
  }
  return FALSE;  // the default handler then ends the process
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path, File& file) {
  return call_host(Call::open_for_reading, {&file, &path},
                   [&] { return open_file(path, GENERIC_READ, OPEN_EXISTING, file); });
}

File standard_input() { return {::GetStdHandle(STD_INPUT_HANDLE), false}; }

File standard_output() { return {::GetStdHandle(STD_OUTPUT_HANDLE), false}; }

File standard_error() { return {::GetStdHandle(STD_ERROR_HANDLE), false}; }

bool is_terminal(File file) {
  DWORD mode = 0;
  return ::GetConsoleMode(file.handle, &mode) != 0;
}

// Consoles before Windows 10 show the codes as text: they refuse the mode.
bool enable_colour(File file) {
  DWORD mode = 0;
  return ::GetConsoleMode(file.handle, &mode) != 0 &&
         ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
          ::SetConsoleMode(file.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
}

std::error_code write_text(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  return write_all(standard_output(), lines.data(), lines.size());
}

// The command line as Windows keeps it, in UTF-16: the narrow arguments
// have been through the code page, which cannot spell every name and spells
// some as others (an Omega for an Ωmega). Half of a UTF-16 pair is refused
// rather than replaced, which would name another file.
int arguments(int, const char* const*, std::vector<std::string>& utf8) {
  utf8.clear();
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    return 0;
  }
  int unspelt = 0;
  for (int index = 1; index < count; ++index) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[index], -1, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
      unspelt = index;
      break;
    }
    std::string argument(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[index], -1, argument.data(), size, nullptr,
                          nullptr);
    argument.pop_back();  // the terminating zero
    utf8.push_back(std::move(argument));
  }
  ::LocalFree(wide);
  return unspelt;
}

// A double-click in Explorer gives the program a console that no shell
// shares, and closes it the moment the program ends. Decided once, before
// another process can attach to the console.
bool has_console_of_its_own() {
  static const bool own = [] {
    DWORD processes[2];
    const bool alone = console_of_its_own({::GetConsoleProcessList(processes, 2),
                                           is_terminal(standard_input()), is_terminal(standard_output()),
                                           is_terminal({::GetStdHandle(STD_ERROR_HANDLE), false})});
    if (alone) {
      ::SetConsoleOutputCP(CP_UTF8);  // the console goes with the program: no shell's setting is changed
    }
    return alone;
  }();
  return own;
}

void wait_for_enter() {
  static_cast<void>(write_text("Press Enter to close this window.\n"));
  char typed = 0;
  std::size_t count = 1;
  while (typed != '\n' && count == 1 && !read_some(standard_input(), &typed, 1, count)) {
  }
}

void write_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\r\n";
  static_cast<void>(write_all({::GetStdHandle(STD_ERROR_HANDLE), false}, text.data(), text.size()));
}

std::error_code read_some(File file, char* buffer, std::size_t capacity, std::size_t& count) {
  InjectedFault fault;
  if (seam::injected(Call::read, fault)) {
    if (!fault.short_count) {
      return fault.error;
    }
    capacity = std::max<std::size_t>(capacity / 2, 1);
  }
  DWORD got = 0;
  if (!::ReadFile(file.handle, buffer, static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD)), &got,
                  nullptr)) {
    // A pipe whose writer has gone is the end of the input.
    if (::GetLastError() != ERROR_BROKEN_PIPE) {
      return last_error();
    }
  }
  count = got;
  return {};
}

std::error_code open_existing_for_writing(const std::filesystem::path& path, File& file) {
  return call_host(Call::open_existing_for_writing, {&file, &path},
                   [&] { return open_file(path, GENERIC_WRITE, OPEN_EXISTING, file); });
}

std::error_code create_through_link(const std::filesystem::path& link, File& file) {
  return call_host(Call::create_through_link, {&file, &link},
                   [&] { return open_file(link, GENERIC_WRITE, OPEN_ALWAYS, file); });
}

// Links on Windows need privileges to make and are not followed here: the
// output path is replaced as it stands.
bool is_symbolic_link(const std::filesystem::path&) { return false; }

std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
  return call_host(Call::resolve, {nullptr, &path}, [&] {
    resolved = path;
    return std::error_code{};
  });
}

std::error_code identify(File file, FileIdentity& identity) {
  return call_host(Call::identify, {&file}, [&] {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.handle, &information)) {
      return last_error();
    }
    identity = {information.dwVolumeSerialNumber,
                (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                information.nNumberOfLinks,
                0,
                0,
                0};
    return std::error_code{};
  });
}

std::error_code identify(const std::filesystem::path& path, FileIdentity& identity) {
  File file;
  if (const auto error = open_file(path, 0, OPEN_EXISTING, file)) {
    return error;
  }
  const std::error_code error = identify(file, identity);
  release(file);
  return error;
}

// The console's interrupts reach the program on a thread of their own, so
// they cannot be held back: the removal is armed at once.
std::error_code create_exclusive(const std::filesystem::path& path, File& file) {
  return call_host(Call::create_exclusive, {&file, &path}, [&] {
    const std::error_code error = open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, file);
    if (!error) {
      remove_on_interrupt(path);
    }
    return error;
  });
}

// Windows has no file without a name: the caller takes a named one.
std::error_code create_unnamed(const std::filesystem::path&, File&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code give_name(File, const std::filesystem::path&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code lock(File file) {
  return call_host(Call::lock, {&file}, [&] {
    OVERLAPPED whole_file{};
    return result_of(::LockFileEx(file.handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file));
  });
}

std::error_code write_all(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t attempt = std::min<std::size_t>(size, MAXDWORD);
    InjectedFault fault;
    if (seam::injected(Call::write, fault)) {
      if (!fault.short_count) {
        return fault.error;
      }
      attempt = std::max<std::size_t>(size / 2, 1);
    }
    DWORD written = 0;
    if (!::WriteFile(file.handle, bytes, static_cast<DWORD>(attempt), &written, nullptr)) {
      return last_error();
    }
    seam::record(Call::write, {&file, nullptr, nullptr, bytes, written});
    bytes += written;
    size -= written;
  }
  return {};
}

std::error_code rewind(File file) {
  return call_host(Call::rewind, {&file}, [&] {
    return result_of(::SetFilePointerEx(file.handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN));
  });
}

std::error_code truncate(File file, std::uint64_t size) {
  return call_host(Call::truncate, {&file, nullptr, nullptr, nullptr, size}, [&] {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(file.handle, position, nullptr, FILE_BEGIN)) {
      return last_error();
    }
    return result_of(::SetEndOfFile(file.handle));
  });
}

// The replacement itself carries the earlier file's attributes and access
// rights over (ReplaceFileW), so there is nothing to copy beforehand.
std::error_code copy_access(File file, const FileIdentity&) {
  return call_host(Call::copy_access, {&file}, [] { return std::error_code{}; });
}

std::error_code sync(File file) {
  return call_host(Call::sync, {&file}, [&] { return result_of(::FlushFileBuffers(file.handle)); });
}

std::error_code close(File& file) {
  if (!file.open) {
    return {};
  }
  file.open = false;
  if (const auto error = seam::injected_error(Call::close)) {
    ::CloseHandle(file.handle);
    return error;
  }
  const std::error_code error = result_of(::CloseHandle(file.handle));
  seam::record(Call::close, {&file});
  return error;
}

void release(File& file) {
  if (file.open) {
    file.open = false;
    ::CloseHandle(file.handle);
    seam::record(Call::close, {&file});
  }
}

namespace {

// Indexers, virus scanners and viewers often hold the value file open for a
// moment, and Windows refuses to replace a file that is open: such a refusal
// is retried, with a pause that doubles, for about five seconds in all.
constexpr int REPLACE_ATTEMPTS = 10;
constexpr DWORD FIRST_RETRY_PAUSE_MILLISECONDS = 10;

bool may_be_held_for_a_moment(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// ReplaceFileW is given whole paths: with names relative to the working
// directory ("t.dat") wine's fails with ERROR_DIRECTORY.
BOOL move_over(const std::filesystem::path& from, const std::filesystem::path& to, bool to_exists) {
  if (to_exists) {
    std::error_code unresolved;
    const std::filesystem::path whole_to = std::filesystem::absolute(to, unresolved);
    const std::filesystem::path whole_from = std::filesystem::absolute(from, unresolved);
    if (unresolved) {
      ::SetLastError(static_cast<DWORD>(unresolved.value()));
      return FALSE;
    }
    return ::ReplaceFileW(whole_to.c_str(), whole_from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr);
  }
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to, bool to_exists) {
  return call_host(Call::replace, {nullptr, &from, &to}, [&] {
    DWORD pause = FIRST_RETRY_PAUSE_MILLISECONDS;
    for (int attempt = 1; !move_over(from, to, to_exists); ++attempt) {
      const DWORD code = ::GetLastError();
      if (attempt == REPLACE_ATTEMPTS || !may_be_held_for_a_moment(code)) {
        return error_from(code);
      }
      ::Sleep(pause);
      pause *= 2;
    }
    return std::error_code{};
  });
}

// The replacement is written through to the disk by the calls above.
std::error_code sync_directory(const std::filesystem::path& directory) {
  return call_host(Call::sync_directory, {nullptr, &directory}, [] { return std::error_code{}; });
}

std::error_code remove(const std::filesystem::path& path) {
  return call_host(Call::remove, {nullptr, &path}, [&] { return result_of(::DeleteFileW(path.c_str())); });
}

void watch_interrupts() { ::SetConsoleCtrlHandler(remove_and_end, TRUE); }

void remove_on_interrupt(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  removal_armed = 0;
  if (native.size() >= sizeof interrupt_removes / sizeof interrupt_removes[0]) {
    return;
  }
  std::copy(native.c_str(), native.c_str() + native.size() + 1, interrupt_removes);
  removal_armed = 1;
}

void forget_on_interrupt() { removal_armed = 0; }

}  // namespace host
