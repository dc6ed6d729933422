// Win32Platform: start-up values, strings, the program's own file, the
// previous-instance mutex and the message queue.
#include "platform/win32/native_platform.h"

#include <cstring>

#include "cp932/cp932.h"
#include "platform/win32/command_line.h"
#include "platform/win32/cp932_text.h"

namespace {
// The longest path Windows gives (in UTF-16 units, terminator included).
constexpr DWORD kMaxWidePath = 32768;

std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const auto size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(instance, path.data(), size);
    if (length == 0) return {};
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
  if (text.size() + 1 > static_cast<std::size_t>(size)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
}  // namespace

Win32Platform::Win32Platform()
    : instance_(GetModuleHandleW(nullptr)), modulePath_(ModulePath(instance_)) {
  instanceLock_ = std::make_unique<InstanceLock>(modulePath_);
  const wchar_t* whole = GetCommandLineW();
  const std::wstring_view rest =
      command_line::AfterProgramName(whole != nullptr ? std::wstring_view(whole) : L"");
  if (std::optional<std::string> text = command_line::ToCodePage932(rest)) {
    commandLine_ = std::move(*text);
  } else {
    commandLineStatus_ = CommandLineStatus::unreadable;
  }
}

Win32Platform::~Win32Platform() = default;

bool Win32Platform::IsLeadByte(unsigned char byte) { return win32::IsLeadByte(byte); }

int Win32Platform::LoadString(std::uint16_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // A zero size asks for a pointer to the resource's own text.
  const wchar_t* resource = nullptr;
  const int length = LoadStringW(instance_, id, reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || resource == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const std::string text =
      win32::FromWide(std::wstring_view(resource, static_cast<std::size_t>(length)));
  return cp932::CopyWholeCharacters(text, buffer, size);
}

int Win32Platform::GetModuleFileName(std::uint16_t module, char* buffer, int size) {
  // Only the program's own module has a handle here; a path that code page
  // 932 cannot hold cannot be had either.
  if (module != 0 || modulePath_.empty()) return CopyWhole("", buffer, size);
  const std::optional<std::string> path = win32::FromWideExactly(modulePath_);
  return CopyWhole(path.value_or(""), buffer, size);
}

std::uint16_t Win32Platform::PreviousInstance() {
  return instanceLock_->OtherCopyRunning() ? 1 : 0;
}

CommandLineStatus Win32Platform::CommandLine(const char*& text) {
  text = commandLine_.c_str();
  return commandLineStatus_;
}

void Win32Platform::SetErrorMode(std::uint16_t mode) { ::SetErrorMode(mode); }

void Win32Platform::PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }
