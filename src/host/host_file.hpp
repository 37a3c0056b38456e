// Every call the product makes to the host's file interface, POSIX and
// Windows side by side, so that the rest of the product stays plain C++ and
// tests can fail any one of these calls on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

struct File {
  NativeHandle handle{};
  bool open = false;
};

// What a file is and who may use it: enough to tell two names of one file
// apart from two files, and to give a replacement the same access.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t link_count = 0;
  std::uint32_t mode = 0;  // permission bits; 0 where the host keeps access rights elsewhere
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

std::error_code open_for_reading(const std::filesystem::path& path, File& file);
// The process's standard input, for reading; not the caller's to close.
File standard_input();
// The process's standard output, for writing; not the caller's to close.
File standard_output();
// The process's standard error, for writing; not the caller's to close.
File standard_error();
// Whether the file is a terminal (a console on Windows).
bool is_terminal(File file);
// Makes the file show colour codes as colour where it can: on Windows by
// turning on a console's virtual-terminal mode. Returns whether it does: a
// terminal other than a dumb one, a console that takes the mode.
bool enable_colour(File file);
// Writes text to standard output, each line feed ended as the host ends
// lines of text.
std::error_code write_text(std::string_view text);
// The program's arguments after its name, in UTF-8: on Windows as the user
// typed them or Explorer passed them, in UTF-16 whatever the code page, so
// that any file name can be named. Returns the number (from 1) of the first
// argument that no UTF-8 text can spell (on Windows, one that holds half of
// a UTF-16 pair), or 0 when every one is whole.
int arguments(int argc, const char* const* argv, std::vector<std::string>& utf8);
// What tells a console of the program's own, as Explorer gives a program it
// starts: the processes attached to the console, and which standard streams
// are the console rather than redirected.
struct ConsoleFacts {
  unsigned processes = 0;
  bool input = false;
  bool output = false;
  bool error = false;
};
// No other process (no shell) shares the console, and no stream is redirected.
bool console_of_its_own(const ConsoleFacts& facts);
// Whether the program has its console to itself. Decided at the first call,
// which the program makes as it starts, before another process can attach;
// that console is then set to show UTF-8, as the program writes. Never so on
// POSIX hosts.
bool has_console_of_its_own();
// Asks on standard output for Enter, and waits until it comes or the input
// ends.
void wait_for_enter();
// Writes one line of text to standard error, ended as the host ends lines
// of text (a carriage return and a line feed on Windows). A failure to
// report is not reported.
void write_error_line(std::string_view line);
// Reads what the file has ready, at most `capacity` bytes; `count` is 0 only
// at the end of the file.
std::error_code read_some(File file, char* buffer, std::size_t capacity, std::size_t& count);

// Opens an existing file for writing, through any symbolic link, without
// creating or truncating it.
std::error_code open_existing_for_writing(const std::filesystem::path& path, File& file);
// Creates the file that a dangling symbolic link names, through the link.
std::error_code create_through_link(const std::filesystem::path& link, File& file);
bool is_symbolic_link(const std::filesystem::path& path);
// The path with every symbolic link resolved.
std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& resolved);
std::error_code identify(File file, FileIdentity& identity);
std::error_code identify(const std::filesystem::path& path, FileIdentity& identity);

// Creates a new file for reading and writing, failing if the name exists;
// never follows a link that is already there. An interrupt removes it from
// that moment on, as remove_on_interrupt.
std::error_code create_exclusive(const std::filesystem::path& path, File& file);
// Creates a file with no name in `directory`, for reading and writing: it
// vanishes with the process unless give_name names it. Fails where the host
// or the file system cannot make such a file.
std::error_code create_unnamed(const std::filesystem::path& directory, File& file);
// Gives a file made by create_unnamed the name `path`, which must not exist,
// and has an interrupt remove it from that moment on, as remove_on_interrupt.
std::error_code give_name(File file, const std::filesystem::path& path);
// Waits until no other process holds the file's lock, then holds it until
// the file is closed.
std::error_code lock(File file);
std::error_code write_all(File file, const char* bytes, std::size_t size);
std::error_code rewind(File file);
std::error_code truncate(File file, std::uint64_t size);
// Gives the file the permission bits, owner and group of `earlier`, as far as
// the process may: an owner or group it may not set is silently kept.
std::error_code copy_access(File file, const FileIdentity& earlier);
// Waits until the file's data are on stable storage.
std::error_code sync(File file);
std::error_code close(File& file);
// Closes a file whose close can lose nothing: one that was only read, or one
// being given up. Not a call that tests fail.
void release(File& file);

// Moves `from` over `to` in one step. `to_exists` tells whether `to` names a
// file whose attributes the host should carry over.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to, bool to_exists);
// Makes a replacement in the directory durable.
std::error_code sync_directory(const std::filesystem::path& directory);
std::error_code remove(const std::filesystem::path& path);

// From now on an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C and Ctrl-Break
// on Windows) first removes the file named by remove_on_interrupt, if any,
// then ends the process as it would have ended it anyway. One that the
// process was started to ignore stays ignored.
void watch_interrupts();
// Until forget_on_interrupt, an interrupt removes the file at `path`. One
// path at a time; neither call asks anything of the host, so they cost no
// time between naming a file and moving it.
void remove_on_interrupt(const std::filesystem::path& path);
void forget_on_interrupt();

// The calls above, for tests that make one of them fail.
enum class Call {
  open_for_reading,
  read,
  open_existing_for_writing,
  create_through_link,
  resolve,
  identify,
  create_exclusive,
  create_unnamed,
  give_name,
  lock,
  write,
  rewind,
  truncate,
  copy_access,
  sync,
  close,
  replace,
  sync_directory,
  remove,
};

struct InjectedFault {
  std::error_code error;     // the call fails with this, unless it is a short count
  bool short_count = false;  // a read or write moves fewer bytes than asked
};

// Consulted before every call; returning a fault makes that call fail
// without reaching the host. Tests only: the product never sets one.
using FaultInjector = bool (*)(Call call, InjectedFault& fault);
void set_fault_injector(FaultInjector injector);

// What a call that changes files did, for tests that follow a run's calls
// and rebuild what a power cut could leave of them.
struct CallDetails {
  const File* file = nullptr;                       // the file it used or opened
  const std::filesystem::path* path = nullptr;      // the name or directory it used
  const std::filesystem::path* new_path = nullptr;  // the name it gave or moved to
  const char* bytes = nullptr;                      // what a write wrote
  std::uint64_t size = 0;                           // the bytes a write wrote, or a truncation's size
};

// Told of every call that succeeded, with what it did. Tests only.
using CallRecorder = void (*)(Call call, const CallDetails& details);
void set_call_recorder(CallRecorder recorder);

}  // namespace host
