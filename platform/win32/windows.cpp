// Win32Platform: other programs' windows, message boxes, alert sounds and
// the start of a program.
#include <cstdint>
#include <cwchar>

#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

namespace {
HWND ToWindow(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle ToHandle(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// The shell copies a file name and a default directory into buffers of
// MAX_PATH units, the terminator included, and a longer one can overrun
// them inside its own code. Such a name reaches no file or folder the
// shell could open, so it is answered as missing without calling it.
bool ShellCanHold(const wchar_t* path) {
  return path == nullptr || std::wcslen(path) < static_cast<std::size_t>(MAX_PATH);
}
}  // namespace

WindowHandle Win32Platform::FindWindow(const char* title) {
  const win32::WideText wideTitle(title);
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

void Win32Platform::SetDialogColours(Rgb background, Rgb text) { colours_.Set(background, text); }

void Win32Platform::MessageBeep(std::uint16_t type) { ::MessageBeep(type & 0xF0u); }

std::uint16_t Win32Platform::MessageBox(const char* text, const char* caption, std::uint16_t type) {
  const win32::WideText wideText(text);
  const win32::WideText wideCaption(caption);
  return static_cast<std::uint16_t>(colours_.Show(wideText.get(), wideCaption.get(), type));
}

std::uint16_t Win32Platform::ShellExecute(const char* operation, const char* file,
                                          const char* parameters, const char* directory,
                                          int showCommand) {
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
