// Win32Platform: the start of a program through the shell.
#include <cstring>
#include <cwchar>

#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

namespace {
// The shell copies a file name and a default directory into buffers of
// MAX_PATH units, the terminator included, and a longer one can overrun
// them inside its own code. Such a name reaches no file or folder the
// shell could open, so it is answered as missing without calling it.
bool ShellCanHold(const wchar_t* path) {
  return path == nullptr || std::wcslen(path) < static_cast<std::size_t>(MAX_PATH);
}

std::size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// What the launch line of a start can take: each byte of its texts at most
// 6 bytes (a control written \u00XX), with the keys and numbers.
constexpr std::size_t kLaunchLineFrame = 256;
constexpr std::size_t kMostBytesPerByte = 6;
}  // namespace

std::uint16_t Win32Platform::ShellExecute(const char* operation, const char* file,
                                          const char* parameters, const char* directory,
                                          int showCommand) {
  // The room for the launch line, before the start is answered.
  appendLine_.reserve(kLaunchLineFrame +
                      kMostBytesPerByte * (Length(file) + Length(parameters) + Length(directory)));
  const win32::WideText wideOperation(operation);
  const win32::WideText wideFile(file);
  const win32::WideText wideParameters(parameters);
  const win32::WideText wideDirectory(directory);
  // A folder that cannot be held is answered before the file in it.
  if (!ShellCanHold(wideDirectory.get())) return SE_ERR_PNF;
  if (!ShellCanHold(wideFile.get())) return SE_ERR_FNF;
  if (!ShellStartsAsProcess(wideOperation.get(), wideFile.get())) com_.Enter();
  const HINSTANCE started = ShellExecuteW(nullptr, wideOperation.get(), wideFile.get(),
                                          wideParameters.get(), wideDirectory.get(), showCommand);
  // The answer is a number dressed as a handle: above 32 when started.
  const auto result = reinterpret_cast<INT_PTR>(started);
  if (result <= 32) return static_cast<std::uint16_t>(result < 0 ? 0 : result);
  return static_cast<std::uint16_t>(result > 0xFFFF ? 0xFFFF : result);
}
