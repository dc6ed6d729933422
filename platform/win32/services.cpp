// Win32Platform: the services of the automation layer (environment,
// transcript file, terminal, waiting).
#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

namespace {
// GetStdHandle answers null when the process has no such handle and INVALID_HANDLE_VALUE when it
// fails, so both are tested.
bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
}  // namespace

std::string Win32Platform::ToUtf8(std::string_view cp932) { return win32::ToUtf8(cp932); }

// Windows always has a desktop to show boxes on.
bool Win32Platform::DisplayAvailable() { return true; }

std::optional<std::string> Win32Platform::Environment(const char* name) {
  if (name == nullptr) return std::nullopt;
  const wchar_t* value = _wgetenv(win32::Utf8ToWide(name).c_str());
  // A variable that is not set gives nullopt, which callers can tell from an empty text.
  if (value == nullptr) return std::nullopt;
  return win32::WideToUtf8(value);
}

std::uint32_t Win32Platform::ProcessId() { return GetCurrentProcessId(); }

bool Win32Platform::AppendLine(const std::string& path, const std::string& line) {
  // Asks for no memory once the path is known and the room for the line
  // made (before a start, for the launch line).
  if (path != appendPath_) {
    appendWide_ = win32::Utf8ToWide(path);
    appendPath_ = path;
  }
  appendLine_.assign(line);
  appendLine_ += '\n';
  const HANDLE file =
      CreateFileW(appendWide_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One write of the whole line: appends of several runs never interleave.
  DWORD written = 0;
  const bool ok = WriteFile(file, appendLine_.data(), static_cast<DWORD>(appendLine_.size()),
                            &written, nullptr) != FALSE &&
                  written == appendLine_.size() && FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  return ok;
}

bool Win32Platform::FileExists(const std::string& path) {
  // A directory has attributes too, so it counts as existing.
  return GetFileAttributesW(win32::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A negative wait becomes 0. Cast as it stands, -1 would be 4294967295, which is INFINITE.
void Win32Platform::Sleep(int milliseconds) {
  ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void Win32Platform::WriteError(const std::string& utf8) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsValid(error) || utf8.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console, which takes UTF-16; a file or pipe gets the UTF-8
  // bytes unchanged.
  if (GetConsoleMode(error, &mode) != FALSE) {
    const std::wstring wide = win32::Utf8ToWide(utf8);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

bool Win32Platform::InputIsTerminal() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Input redirected from a file or pipe has no console mode and gives false.
  return IsValid(input) && GetConsoleMode(input, &mode) != FALSE;
}

void Win32Platform::WaitForEnter() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsValid(input)) return;
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != FALSE;
  // Units are read one at a time up to the newline, so a carriage return before it is passed over.
  // A failed read or the end of the input also ends the wait, which would otherwise never finish.
  for (;;) {
    DWORD read = 0;
    if (console) {
      wchar_t unit = 0;
      if (ReadConsoleW(input, &unit, 1, &read, nullptr) == FALSE || read == 0) return;
      if (unit == L'\n') return;
    } else {
      char byte = 0;
      if (ReadFile(input, &byte, 1, &read, nullptr) == FALSE || read == 0) return;
      if (byte == '\n') return;
    }
  }
}

// A Windows program is ended by no signal between two of its steps: there
// is nothing to hold.
void Win32Platform::HoldEndingSignals(bool) {}

// BringWindowToTop is the system's own call: made, it has reached it.
bool Win32Platform::BringingForwardSent() { return true; }
