/*
 * Carries out the platform operations with Win32's wide functions, turning code page 932 arguments
 * into UTF-16 on the way in and results back on the way out. The constructor runs once and settles
 * what later calls read: the module handle, the module path, the mutex built from that path and
 * the converted command line. Window handles cross as plain integers, and the profile calls go on
 * to wide_profile. Environment, the file functions and WriteError take UTF-8 instead of code page
 * 932, so the two kinds of text must not be mixed.
 */
#include "platform/win32/win32_platform.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/code_page_932.h"
#include "platform/win32/command_line.h"
#include "platform/win32/wide_profile.h"

namespace {
// The longest path Windows gives (in UTF-16 units, terminator included).
constexpr DWORD kMaxWidePath = 32768;

// The path has no known length beforehand, so the buffer starts at 260 units and doubles until the
// path fits. The sizes run 260, 520 and so on to 33280, the first at or above kMaxWidePath and
// therefore the last try. Empty means failure.
std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const auto size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(instance, path.data(), size);
    if (length == 0) return {};
    // A cut path returns exactly `size`, so only a length below it proves that the whole path and
    // its NUL fitted.
    if (length < size) {
      path.resize(length);
      return path;
    }
    if (size >= kMaxWidePath) return {};
    path.resize(path.size() * 2);
  }
}

// Copies `text` and a NUL into `buffer` when it fits whole; else 0 and an
// empty buffer.
int CopyWhole(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // The NUL counts: "ABCD" needs a size of 5, and with 4 the buffer becomes empty. A path cut
  // short could name another file, so no part of it is handed out.
  if (text.size() + 1 > static_cast<std::size_t>(size)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// The step through uintptr_t brings the integer to pointer width before it is read as a pointer.
// ToHandle is the inverse, and a null window becomes 0.
HWND ToWindow(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle ToHandle(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// A code page 932 argument in UTF-16, keeping null as null.
class WideText {
 public:
  explicit WideText(const char* text) : null_(text == nullptr) {
    if (text != nullptr) wide_ = cp932::ToWide(text);
  }
  // The pointer lives only as long as this object, so callers keep a named WideText until the
  // Windows call has returned. An empty text gives a pointer to an empty string, which Windows may
  // treat differently from null.
  const wchar_t* get() const { return null_ ? nullptr : wide_.c_str(); }

 private:
  bool null_;
  std::wstring wide_;
};

// GetStdHandle answers null when the process has no such stream and INVALID_HANDLE_VALUE when it
// fails, so both must be ruled out.
bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
}  // namespace

// `modulePath_` is read through `instance_`. Members are built in the order of their declaration,
// so `instance_` must stay declared first.
Win32Platform::Win32Platform()
    : instance_(GetModuleHandleW(nullptr)), modulePath_(ModulePath(instance_)) {
  instanceMutex_ = std::make_unique<InstanceMutex>(modulePath_);
  const wchar_t* whole = GetCommandLineW();
  // GetCommandLineW gives the whole line with the program name in front; only what follows it is
  // converted and kept.
  const std::wstring_view rest =
      command_line::AfterProgramName(whole != nullptr ? std::wstring_view(whole) : L"");
  if (std::optional<std::string> text = command_line::ToCodePage932(rest)) {
    commandLine_ = std::move(*text);
  } else {
    // `commandLine_` stays empty here, so the status alone tells an unreadable line from one
    // without arguments.
    commandLineStatus_ = CommandLineStatus::unreadable;
  }
}

Win32Platform::~Win32Platform() = default;

bool Win32Platform::IsLeadByte(unsigned char byte) { return cp932::IsLeadByte(byte); }

int Win32Platform::LoadString(std::uint16_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // A zero size asks for a pointer to the resource's own text.
  const wchar_t* resource = nullptr;
  // The pointer leads into the loaded resource, which is not NUL-terminated. The returned length,
  // in UTF-16 units, is the only limit of the text.
  const int length = LoadStringW(instance_, id, reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || resource == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const std::string text =
      cp932::FromWide(std::wstring_view(resource, static_cast<std::size_t>(length)));
  // One byte is held back for the NUL. The boundary found is both the number of bytes copied and
  // the result, so a cut text may end before `size - 1` to spare a double-byte character.
  const std::size_t count = cp932::CharacterBoundary(text, static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int Win32Platform::GetModuleFileName(std::uint16_t module, char* buffer, int size) {
  // Only the program's own module has a handle here; a path that code page
  // 932 cannot hold cannot be had either.
  if (module != 0 || modulePath_.empty()) return CopyWhole("", buffer, size);
  // The conversion is all or nothing: without an exact form the result is the same empty buffer
  // and 0 as for a path that is too long.
  const std::optional<std::string> path = cp932::FromWideExactly(modulePath_);
  return CopyWhole(path.value_or(""), buffer, size);
}

// A flag in the place of a handle: 1 says that another copy runs, and it cannot be used to reach
// that copy.
std::uint16_t Win32Platform::PreviousInstance() {
  return instanceMutex_->OtherCopyRunning() ? 1 : 0;
}

// `text` points into this object and must not outlive it. Callers have to look at the status
// before they take an empty text for an empty command line.
CommandLineStatus Win32Platform::CommandLine(const char*& text) {
  text = commandLine_.c_str();
  return commandLineStatus_;
}

// The leading :: is needed here and in the other members named like their Windows function;
// without it the member would call itself.
void Win32Platform::SetErrorMode(std::uint16_t mode) { ::SetErrorMode(mode); }

int Win32Platform::GetPrivateProfileString(const char* section, const char* entry,
                                           const char* defaultText, char* buffer, int size,
                                           const char* file) {
  // Without a file name the functions read the system profile.
  return wide_profile::GetString(section, entry, defaultText, buffer, size, file);
}

std::uint32_t Win32Platform::GetPrivateProfileInt(const char* section, const char* entry,
                                                  int defaultValue, const char* file) {
  return wide_profile::GetInt(section, entry, defaultValue, file);
}

int Win32Platform::WritePrivateProfileString(const char* section, const char* entry,
                                             const char* value, const char* file) {
  return wide_profile::WriteString(section, entry, value, file);
}

// The null file is all that separates the three system profile calls from the private ones.
int Win32Platform::GetProfileString(const char* section, const char* entry,
                                    const char* defaultText, char* buffer, int size) {
  return wide_profile::GetString(section, entry, defaultText, buffer, size, nullptr);
}

std::uint32_t Win32Platform::GetProfileInt(const char* section, const char* entry,
                                           int defaultValue) {
  return wide_profile::GetInt(section, entry, defaultValue, nullptr);
}

int Win32Platform::WriteProfileString(const char* section, const char* entry, const char* value) {
  return wide_profile::WriteString(section, entry, value, nullptr);
}

// No window class is given, so the title alone decides. A null title stays null and matches any
// top-level window; 0 means that none was found.
WindowHandle Win32Platform::FindWindow(const char* title) {
  const WideText wideTitle(title);
  return ToHandle(FindWindowW(nullptr, wideTitle.get()));
}

WindowHandle Win32Platform::GetLastActivePopup(WindowHandle window) {
  return ToHandle(::GetLastActivePopup(ToWindow(window)));
}

void Win32Platform::BringWindowToTop(WindowHandle window) { ::BringWindowToTop(ToWindow(window)); }

bool Win32Platform::IsIconic(WindowHandle window) { return ::IsIconic(ToWindow(window)) != FALSE; }

void Win32Platform::ShowWindow(WindowHandle window, int command) {
  ::ShowWindow(ToWindow(window), command);
}

void Win32Platform::PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

// The colours stay in `colours_`, through which MessageBox shows its boxes, so they are to be set
// before the box they are meant for.
void Win32Platform::SetDialogColours(Rgb background, Rgb text) { colours_.Set(background, text); }

// Only the icon bits choose a sound. Type 4112 is 0x1010, of which the mask leaves 0x10, the error
// sound; the buttons and modality are dropped.
void Win32Platform::MessageBeep(std::uint16_t type) { ::MessageBeep(type & 0xF0u); }

std::uint16_t Win32Platform::MessageBox(const char* text, const char* caption,
                                        std::uint16_t type) {
  const WideText wideText(text);
  const WideText wideCaption(caption);
  return static_cast<std::uint16_t>(colours_.Show(wideText.get(), wideCaption.get(), type));
}

std::uint16_t Win32Platform::ShellExecute(const char* operation, const char* file,
                                          const char* parameters, const char* directory,
                                          int showCommand) {
  // Null arguments stay null, since Windows gives them a meaning of their own: a null operation
  // asks for the default verb, a null directory for the current one.
  const WideText wideOperation(operation);
  const WideText wideFile(file);
  const WideText wideParameters(parameters);
  const WideText wideDirectory(directory);
  const HINSTANCE started = ShellExecuteW(nullptr, wideOperation.get(), wideFile.get(),
                                          wideParameters.get(), wideDirectory.get(), showCommand);
  // The answer is a number dressed as a handle: above 32 when started.
  const auto result = reinterpret_cast<INT_PTR>(started);
  // Results up to 32 are error codes and pass unchanged; a negative one becomes 0, still a failure
  // to the caller.
  if (result <= 32) return static_cast<std::uint16_t>(result < 0 ? 0 : result);
  // Held at 0xFFFF, because plain truncation could turn success into failure: 0x10002 would become
  // 2, an error code.
  return static_cast<std::uint16_t>(result > 0xFFFF ? 0xFFFF : result);
}

// The parameter shares the namespace's name. Before :: only namespaces, types and templates are
// looked up, so the call still reaches the namespace.
std::string Win32Platform::ToUtf8(std::string_view cp932) { return cp932::ToUtf8(cp932); }

// A null name and an unset variable both give nullopt. The runtime owns the string it returns, so
// it is converted at once and not kept.
std::optional<std::string> Win32Platform::Environment(const char* name) {
  if (name == nullptr) return std::nullopt;
  const wchar_t* value = _wgetenv(cp932::Utf8ToWide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return cp932::WideToUtf8(value);
}

bool Win32Platform::AppendLine(const std::string& path, const std::string& line) {
  // Append access puts each write at the current end of the file, and sharing for writing lets
  // other runs hold it open meanwhile. A missing file is created, a missing folder is not.
  const HANDLE file = CreateFileW(cp932::Utf8ToWide(path).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One write of the whole line: appends of several runs never interleave.
  const std::string whole = line + "\n";
  DWORD written = 0;
  // The order matters: `written` is filled by WriteFile before it is compared, and the flush is
  // tried only after a complete write. The handle is closed whatever the outcome.
  const bool ok = WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written,
                            nullptr) != FALSE &&
                  written == whole.size() && FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  return ok;
}

// A folder has attributes too and counts as existing; any failure to read them counts as absence.
bool Win32Platform::FileExists(const std::string& path) {
  return GetFileAttributesW(cp932::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A negative time becomes 0, since -1 as a DWORD would be INFINITE and never return.
void Win32Platform::Sleep(int milliseconds) {
  ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void Win32Platform::WriteError(const std::string& utf8) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsValid(error) || utf8.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console, which makes it the test for redirection. A console
  // is given UTF-16, while a file or pipe gets the UTF-8 bytes unchanged.
  if (GetConsoleMode(error, &mode) != FALSE) {
    const std::wstring wide = cp932::Utf8ToWide(utf8);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

bool Win32Platform::InputIsTerminal() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return IsValid(input) && GetConsoleMode(input, &mode) != FALSE;
}

void Win32Platform::WaitForEnter() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsValid(input)) return;
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != FALSE;
  // Reading one unit at a time leaves whatever follows the line feed unread. A carriage return is
  // passed over, and a failed read or the end of input also ends the wait, so redirected input
  // without a line feed cannot loop forever.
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
