/*
 * Wraps the host's file calls, with a POSIX half and a Windows half that define the same
 * functions; the preprocessor picks one. Failures come back as std::error_code, and a shared
 * injector is asked beforehand so that a test can force an error or a short read or write. A File
 * carries a handle and an open flag, set by open_file and cleared by close or release. The path
 * that an interrupt removes is shared with the interrupt handler: remove_on_interrupt fills it,
 * forget_on_interrupt empties it.
 */
#include "host_file.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#endif

namespace host {
namespace {

// Shared by both halves; while it is null, the host calls run undisturbed.
FaultInjector fault_injector = nullptr;

// A fault that a test asked for, or nothing.
bool injected(Call call, InjectedFault& fault) {
  // The null test comes first, so fault is left as the caller made it when no injector is set.
  return fault_injector != nullptr && fault_injector(call, fault);
}

// For calls that can only succeed or fail. A fault's short_count is ignored here; read_some and
// write_all look at it themselves.
std::error_code injected_error(Call call) {
  InjectedFault fault;
  return injected(call, fault) ? fault.error : std::error_code{};
}

// The host call, unless a test has made it fail.
template <class HostCall>
std::error_code unless_injected(Call call, HostCall host_call) {
  // An injected error returns before host_call runs, so the host's files stay as they were.
  if (const auto error = injected_error(call)) {
    return error;
  }
  return host_call();
}

}  // namespace

// Passing nullptr turns injection off again.
void set_fault_injector(FaultInjector injector) { fault_injector = injector; }

#ifndef _WIN32

namespace {

// errno values belong to the generic category, which lets callers compare the result with
// std::errc. It must be read before another host call can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// For calls that return 0 on success; any other status takes its reason from errno.
std::error_code result_of(int status) { return status == 0 ? std::error_code{} : last_error(); }

// On failure file is left untouched. The mode 0666 matters only when flags hold O_CREAT, and
// O_CLOEXEC keeps programs started later from inheriting the descriptor.
std::error_code open_file(const std::filesystem::path& path, int flags, File& file) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return last_error();
  }
  file = {descriptor, true};
  return {};
}

FileIdentity identity_of(const struct stat& status) {
  // Filled by position: device, inode, link count, mode, owner, group. The mask drops the file
  // type and keeps the permission, set-ID and sticky bits, so a regular file's 0100644 becomes
  // 0644, which copy_access can hand to fchmod.
  return {static_cast<std::uint64_t>(status.st_dev),   static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_nlink), static_cast<std::uint32_t>(status.st_mode & 07777),
          static_cast<std::uint32_t>(status.st_uid),   static_cast<std::uint32_t>(status.st_gid)};
}

// The file that an interrupt removes; a fixed buffer, since the signal
// handler may not allocate.
char interrupt_removes[PATH_MAX + 1];
// Installing, masking and resetting all go through this one list, so a signal added here is
// handled in each of them.
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// Limited to unlink, signal and raise, which a signal handler may call. The signal is blocked
// while its own handler runs, so the raised one arrives on return and meets the default action:
// the process ends as killed by that signal, which its parent can see.
extern "C" void remove_and_end(int signal_number) {
  // An empty first character means that no file is registered.
  if (interrupt_removes[0] != '\0') {
    ::unlink(interrupt_removes);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path, File& file) {
  return unless_injected(Call::open_for_reading, [&] { return open_file(path, O_RDONLY, file); });
}

// A single read, which may give fewer bytes than capacity. Success with a count of 0 is the end of
// the input for a nonzero capacity; on an error count keeps its old value.
std::error_code read_some(File file, char* buffer, std::size_t capacity, std::size_t& count) {
  InjectedFault fault;
  if (injected(Call::read, fault)) {
    if (!fault.short_count) {
      return fault.error;
    }
    // A short count is played by asking for half. A capacity of 1 would halve to 0 and look like
    // the end of the input, so at least 1 is asked for.
    capacity = std::max<std::size_t>(capacity / 2, 1);
  }
  ssize_t got = 0;
  // A signal that arrives before any byte was read is no failure; the read is simply repeated.
  do {
    got = ::read(file.handle, buffer, capacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return last_error();
  }
  count = static_cast<std::size_t>(got);
  return {};
}

// Neither creates nor empties the file: a missing one is an error, and the earlier bytes stay
// until they are overwritten or truncated.
std::error_code open_existing_for_writing(const std::filesystem::path& path, File& file) {
  return unless_injected(Call::open_existing_for_writing, [&] { return open_file(path, O_WRONLY, file); });
}

std::error_code create_through_link(const std::filesystem::path& link, File& file) {
  // Without O_EXCL the link is followed, and a missing target is created. Without O_TRUNC an
  // existing target keeps its bytes.
  return unless_injected(Call::create_through_link,
                         [&] { return open_file(link, O_WRONLY | O_CREAT, file); });
}

// lstat looks at the link itself, so a link whose target is missing still counts. A path that
// cannot be examined gives false.
bool is_symbolic_link(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
  if (const auto error = injected_error(Call::resolve)) {
    return error;
  }
  // Given a null buffer, realpath allocates the result, which has to be freed here after the copy
  // into resolved. The path must exist, or the call fails.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    return last_error();
  }
  resolved = real;
  std::free(real);
  return {};
}

// Asks the open descriptor, so the answer stays about this file even if its name has since been
// given to another.
std::error_code identify(File file, FileIdentity& identity) {
  if (const auto error = injected_error(Call::identify)) {
    return error;
  }
  struct stat status {};
  if (::fstat(file.handle, &status) != 0) {
    return last_error();
  }
  identity = identity_of(status);
  return {};
}

std::error_code identify(const std::filesystem::path& path, FileIdentity& identity) {
  if (const auto error = injected_error(Call::identify)) {
    return error;
  }
  struct stat status {};
  // stat follows links, so the identity is that of the target and can be compared with one taken
  // from an open descriptor.
  if (::stat(path.c_str(), &status) != 0) {
    return last_error();
  }
  identity = identity_of(status);
  return {};
}

std::error_code create_exclusive(const std::filesystem::path& path, File& file) {
  if (const auto error = injected_error(Call::create_exclusive)) {
    // O_EXCL refuses a name that already exists, even a dangling link, so success means that this
    // call made the file.
    return error;
  }
  // 0666 less the umask: the permissions any newly created file gets.
  return open_file(path, O_RDWR | O_CREAT | O_EXCL, file);
}

// Repeats until nothing is left, since the host may take only part of the bytes. After an error
// some bytes may already be written, and how many is not reported. A size of 0 succeeds without a
// host call.
std::error_code write_all(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t attempt = size;
    InjectedFault fault;
    if (injected(Call::write, fault)) {
      if (!fault.short_count) {
        return fault.error;
      }
      // With 10 bytes left and a short count on each turn, the attempts are 5, 2, 1, 1 and 1: the
      // minimum of 1 keeps the loop moving.
      attempt = std::max<std::size_t>(size / 2, 1);
    }
    const ssize_t written = ::write(file.handle, bytes, attempt);
    if (written < 0) {
      if (errno == EINTR) {
        // Nothing was written, so the same bytes are tried again; the injector is asked again too.
        continue;
      }
      return last_error();
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::error_code rewind(File file) {
  return unless_injected(Call::rewind, [&] {
    // lseek returns the new offset, which is 0 here on success. A pipe cannot seek and gives an
    // error.
    return ::lseek(file.handle, 0, SEEK_SET) == 0 ? std::error_code{} : last_error();
  });
}

// The file position does not move here, unlike in the Windows half. A size beyond the end extends
// the file with zeros.
std::error_code truncate(File file, std::uint64_t size) {
  return unless_injected(Call::truncate,
                         [&] { return result_of(::ftruncate(file.handle, static_cast<off_t>(size))); });
}

std::error_code copy_access(File file, const FileIdentity& earlier) {
  if (const auto error = injected_error(Call::copy_access)) {
    return error;
  }
  // Owner and group first: changing them may clear the set-user-ID and
  // set-group-ID bits, which the mode then restores. Where the owner may not
  // be given away, the group may still be one of the process's own.
  if (::fchown(file.handle, earlier.owner, earlier.group) != 0) {
    // An owner of -1 means leave it as it is, so this asks for the group alone. Its outcome is
    // dropped: the result comes from fchmod.
    static_cast<void>(::fchown(file.handle, static_cast<uid_t>(-1), earlier.group));
  }
  return result_of(::fchmod(file.handle, earlier.mode));
}

std::error_code sync(File file) {
  return unless_injected(Call::sync, [&] { return result_of(::fsync(file.handle)); });
}

// Takes the File by reference to clear its flag, so a second close or a later release does
// nothing.
std::error_code close(File& file) {
  if (!file.open) {
    return {};
  }
  file.open = false;
  // The descriptor is closed even when a test asks for a failure, so that none leaks.
  if (const auto error = injected_error(Call::close)) {
    ::close(file.handle);
    return error;
  }
  // After a failed close the descriptor is gone all the same; it is never
  // closed twice.
  return result_of(::close(file.handle));
}

// For clean-up paths: no error is reported and the injector is not asked.
void release(File& file) {
  if (file.open) {
    file.open = false;
    ::close(file.handle);
  }
}

// rename replaces an existing target in one step, so to_exists is not needed. Both paths must be
// on the same file system.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to, bool) {
  return unless_injected(Call::replace, [&] { return result_of(::rename(from.c_str(), to.c_str())); });
}

std::error_code sync_directory(const std::filesystem::path& directory) {
  if (const auto error = injected_error(Call::sync_directory)) {
    return error;
  }
  // A bare file name such as "t.dat" has an empty parent path, which stands for the working
  // directory.
  const int descriptor =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return last_error();
  }
  // The result is taken before the descriptor is closed, since close may change errno.
  std::error_code error = result_of(::fsync(descriptor));
  // Some file systems cannot sync a directory at all; there is nothing more
  // to make durable on them.
  if (error == std::errc::invalid_argument) {
    error.clear();
  }
  ::close(descriptor);
  return error;
}

std::error_code remove(const std::filesystem::path& path) {
  return unless_injected(Call::remove, [&] { return result_of(::unlink(path.c_str())); });
}

void remove_on_interrupt(const std::filesystem::path& path) {
  const std::string& native = path.native();
  // The array also has to hold the terminating zero, so a path as long as the array is already too
  // long.
  if (native.size() >= sizeof interrupt_removes) {
    return;  // longer than any path the host can open
  }
  // The path is in place before the handlers below are installed, so the first interrupt they
  // catch finds it whole.
  std::memcpy(interrupt_removes, native.c_str(), native.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  sigemptyset(&action.sa_mask);
  // While the handler runs for one of these signals the others wait, so the removal is not
  // interrupted by a second one.
  for (const int signal_number : INTERRUPTS) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (const int signal_number : INTERRUPTS) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Needed once the file has its final name or is gone; otherwise an interrupt would still remove
// whatever bears the registered path.
void forget_on_interrupt() {
  for (const int signal_number : INTERRUPTS) {
    ::signal(signal_number, SIG_DFL);
  }
  interrupt_removes[0] = '\0';
}

#else  // _WIN32

namespace {

// The host's reasons, in the same words as on every other host where one
// exists, so that messages read alike everywhere.
std::error_code error_from(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    // A file held or locked by another program reads as a denied permission.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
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
      // Codes without a portable match keep their Windows number, and the system category supplies
      // the text.
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code last_error() { return error_from(::GetLastError()); }

// The reverse of the POSIX half: here nonzero means success. The last error is read at once,
// before another call can replace it.
std::error_code result_of(BOOL succeeded) { return succeeded ? std::error_code{} : last_error(); }

// Opening a directory as a file is refused as an access right; say what it is.
std::error_code open_error(const std::filesystem::path& path) {
  // Saved first, because GetFileAttributesW may overwrite the last error.
  const DWORD code = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return error_from(code);
}

// With an access of 0 the file can be asked about but not read or written, as identify by path
// does.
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

// The file that an interrupt removes; a fixed buffer, set before the
// interrupt handler may look at it.
wchar_t interrupt_removes[32768];

// Windows runs this on a thread of its own. Other events, such as closing the console, pass
// through without removing anything.
BOOL WINAPI remove_and_end(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && interrupt_removes[0] != L'\0') {
    ::DeleteFileW(interrupt_removes);
  }
  return FALSE;  // the default handler then ends the process
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path, File& file) {
  return unless_injected(Call::open_for_reading,
                         [&] { return open_file(path, GENERIC_READ, OPEN_EXISTING, file); });
}

std::error_code read_some(File file, char* buffer, std::size_t capacity, std::size_t& count) {
  InjectedFault fault;
  if (injected(Call::read, fault)) {
    if (!fault.short_count) {
      return fault.error;
    }
    capacity = std::max<std::size_t>(capacity / 2, 1);
  }
  DWORD got = 0;
  // ReadFile counts in 32 bits, so a larger capacity is cut to MAXDWORD; the caller gets the rest
  // by reading again.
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
  return unless_injected(Call::open_existing_for_writing,
                         [&] { return open_file(path, GENERIC_WRITE, OPEN_EXISTING, file); });
}

std::error_code create_through_link(const std::filesystem::path& link, File& file) {
  // OPEN_ALWAYS creates a missing file and opens an existing one with its bytes kept.
  return unless_injected(Call::create_through_link,
                         [&] { return open_file(link, GENERIC_WRITE, OPEN_ALWAYS, file); });
}

// Links on Windows need privileges to make and are not followed here: the
// output path is replaced as it stands.
bool is_symbolic_link(const std::filesystem::path&) { return false; }

std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
  if (const auto error = injected_error(Call::resolve)) {
    return error;
  }
  // The path is passed on unchanged, neither made absolute nor checked for existence.
  resolved = path;
  return {};
}

std::error_code identify(File file, FileIdentity& identity) {
  if (const auto error = injected_error(Call::identify)) {
    return error;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file.handle, &information)) {
    return last_error();
  }
  // The two halves of the file index make one 64-bit number: high 1 and low 2 give 0x100000002.
  // Mode, owner and group have no counterpart here and stay 0.
  identity = {information.dwVolumeSerialNumber,
              (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
              information.nNumberOfLinks,
              0,
              0,
              0};
  return {};
}

std::error_code identify(const std::filesystem::path& path, FileIdentity& identity) {
  File file;
  // The injector is not asked about this opening; it is asked once, in the identify called below.
  if (const auto error = open_file(path, 0, OPEN_EXISTING, file)) {
    return error;
  }
  const std::error_code error = identify(file, identity);
  release(file);
  return error;
}

std::error_code create_exclusive(const std::filesystem::path& path, File& file) {
  // CREATE_NEW fails if the name exists, and error_from turns that into file_exists.
  return unless_injected(Call::create_exclusive,
                         [&] { return open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, file); });
}

std::error_code write_all(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    // WriteFile counts in 32 bits, so larger data goes out in several turns.
    std::size_t attempt = std::min<std::size_t>(size, MAXDWORD);
    InjectedFault fault;
    if (injected(Call::write, fault)) {
      if (!fault.short_count) {
        return fault.error;
      }
      attempt = std::max<std::size_t>(size / 2, 1);
    }
    DWORD written = 0;
    if (!::WriteFile(file.handle, bytes, static_cast<DWORD>(attempt), &written, nullptr)) {
      return last_error();
    }
    bytes += written;
    size -= written;
  }
  return {};
}

std::error_code rewind(File file) {
  return unless_injected(Call::rewind, [&] {
    return result_of(::SetFilePointerEx(file.handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN));
  });
}

std::error_code truncate(File file, std::uint64_t size) {
  if (const auto error = injected_error(Call::truncate)) {
    return error;
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends at the current position, so the position is moved first. It stays
  // at size afterwards: write_all would continue from there.
  if (!::SetFilePointerEx(file.handle, position, nullptr, FILE_BEGIN)) {
    return last_error();
  }
  return result_of(::SetEndOfFile(file.handle));
}

// The replacement itself carries the earlier file's attributes and access
// rights over (ReplaceFileW), so there is nothing to copy beforehand.
std::error_code copy_access(File, const FileIdentity&) { return injected_error(Call::copy_access); }

std::error_code sync(File file) {
  return unless_injected(Call::sync, [&] { return result_of(::FlushFileBuffers(file.handle)); });
}

std::error_code close(File& file) {
  if (!file.open) {
    return {};
  }
  file.open = false;
  if (const auto error = injected_error(Call::close)) {
    ::CloseHandle(file.handle);
    return error;
  }
  return result_of(::CloseHandle(file.handle));
}

void release(File& file) {
  if (file.open) {
    file.open = false;
    ::CloseHandle(file.handle);
  }
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to, bool to_exists) {
  if (const auto error = injected_error(Call::replace)) {
    return error;
  }
  // ReplaceFileW needs an existing target, so a new name goes through MoveFileExW. The null
  // argument means no backup of the earlier file is kept, and the flag lets the replacement
  // succeed even if attributes or access rights cannot be merged.
  if (to_exists) {
    return result_of(
        ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
  }
  return result_of(
      ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

// The replacement is written through to the disk by the calls above.
std::error_code sync_directory(const std::filesystem::path&) { return injected_error(Call::sync_directory); }

std::error_code remove(const std::filesystem::path& path) {
  return unless_injected(Call::remove, [&] { return result_of(::DeleteFileW(path.c_str())); });
}

void remove_on_interrupt(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.size() >= sizeof interrupt_removes / sizeof interrupt_removes[0]) {
    return;
  }
  // The extra element copied is the terminating zero, for which the size test above left room.
  std::copy(native.c_str(), native.c_str() + native.size() + 1, interrupt_removes);
  ::SetConsoleCtrlHandler(remove_and_end, TRUE);
}

void forget_on_interrupt() {
  ::SetConsoleCtrlHandler(remove_and_end, FALSE);
  // Emptied after the handler is unregistered; an empty path tells remove_and_end to delete
  // nothing.
  interrupt_removes[0] = L'\0';
}

#endif

}  // namespace host
