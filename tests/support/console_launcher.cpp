// console-launcher WAIT_TEXT ATTACH_AFTER COMMAND_LINE
// Starts COMMAND_LINE as Explorer starts a program: in a console of its own,
// which no other process shares. Attaching to the console to read it and
// type into it makes this launcher one more process there, so it attaches
// only once the file ATTACH_AFTER exists (at once when it is empty): the
// program has looked at its console by then. Once the console shows
// WAIT_TEXT, types Enter into it; when the program has ended, writes what
// the console shows to standard output: its width, then each row without
// the spaces that fill it; and ends with the program's exit status. Says on standard error what did not
// happen as it should: WAIT_TEXT never shown, or the Enter left unread. Windows only.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Against a hang only: a program that does what it should ends in moments.
constexpr DWORD LIMIT_MILLISECONDS = 60'000;
constexpr DWORD POLL_MILLISECONDS = 10;

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

void say(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// The console's rows, without the spaces that fill each to its width.
std::vector<std::wstring> screen_rows(SHORT& width) {
  std::vector<std::wstring> rows;
  const HANDLE screen = open_console(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &information)) {
    width = information.dwSize.X;
    for (SHORT row = 0; row < information.dwSize.Y; ++row) {
      std::wstring text(static_cast<std::size_t>(information.dwSize.X), L' ');
      DWORD got = 0;
      ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, row}, &got);
      text.resize(got);
      text.erase(text.find_last_not_of(L' ') + 1);
      rows.push_back(text);
    }
  }
  CloseHandle(screen);
  while (!rows.empty() && rows.back().empty()) {
    rows.pop_back();
  }
  return rows;
}

bool shows(const std::wstring& text) {
  SHORT width = 0;
  for (const std::wstring& row : screen_rows(width)) {
    if (row.find(text) != std::wstring::npos) {
      return true;
    }
  }
  return false;
}

bool ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

void type_enter() {
  const HANDLE input = open_console(L"CONIN$");
  // The key going down: reading a line, or a key, takes it whole.
  INPUT_RECORD enter{};
  enter.EventType = KEY_EVENT;
  enter.Event.KeyEvent.bKeyDown = TRUE;
  enter.Event.KeyEvent.wRepeatCount = 1;
  enter.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
  enter.Event.KeyEvent.uChar.UnicodeChar = L'\r';
  DWORD written = 0;
  WriteConsoleInputW(input, &enter, 1, &written);
  CloseHandle(input);
}

DWORD unread_input() {
  const HANDLE input = open_console(L"CONIN$");
  DWORD events = 0;
  GetNumberOfConsoleInputEvents(input, &events);
  CloseHandle(input);
  return events;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) {
    say("usage: console-launcher WAIT_TEXT ATTACH_AFTER COMMAND_LINE\n");
    return 125;
  }
  const std::wstring wait_text = arguments[1];
  const std::wstring attach_after = arguments[2];
  std::wstring command_line = arguments[3];

  // Whatever the host starts to run the console inherits nothing of ours:
  // the captured output is the caller's to remove once this launcher ends.
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SetHandleInformation(GetStdHandle(stream), HANDLE_FLAG_INHERIT, 0);
  }
  // A console without a window, which wine can make without a display; to
  // the program it is a console of its own all the same.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    say("console-launcher: cannot start the program\n");
    return 125;
  }
  FreeConsole();
  DWORD waited = 0;
  while (!attach_after.empty() && GetFileAttributesW(attach_after.c_str()) == INVALID_FILE_ATTRIBUTES &&
         !ended(process.hProcess) && waited < LIMIT_MILLISECONDS) {
    Sleep(POLL_MILLISECONDS);
    waited += POLL_MILLISECONDS;
  }
  while (!AttachConsole(process.dwProcessId) && !ended(process.hProcess) && waited < LIMIT_MILLISECONDS) {
    Sleep(POLL_MILLISECONDS);
    waited += POLL_MILLISECONDS;
  }
  bool shown = false;
  while (!(shown = shows(wait_text)) && !ended(process.hProcess) && waited < LIMIT_MILLISECONDS) {
    Sleep(POLL_MILLISECONDS);
    waited += POLL_MILLISECONDS;
  }
  if (shown) {
    type_enter();
  } else {
    say("console-launcher: the program ended without showing \"" + utf8(wait_text) + "\"\n");
  }
  if (WaitForSingleObject(process.hProcess, LIMIT_MILLISECONDS) != WAIT_OBJECT_0) {
    say("console-launcher: the program did not end after Enter\n");
    TerminateProcess(process.hProcess, 124);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  if (shown && unread_input() != 0) {
    say("console-launcher: the program left the Enter unread\n");
  }
  SHORT width = 0;
  const std::vector<std::wstring> rows = screen_rows(width);
  std::string screen = std::to_string(width) + "\n";
  for (const std::wstring& row : rows) {
    screen += utf8(row) + "\n";
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), screen.data(), static_cast<DWORD>(screen.size()), &written,
            nullptr);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  LocalFree(arguments);
  return static_cast<int>(status);
}
