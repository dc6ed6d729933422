// Win32Platform: other programs' windows, found and brought forward.
#include <cstdint>

#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

namespace {
HWND ToWindow(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle ToHandle(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}
}  // namespace

WindowHandle Win32Platform::FindWindow(const char* title) {
  const win32::WideText wideTitle(title);
  return ToHandle(FindWindowW(nullptr, wideTitle.get()));
}

WindowHandle Win32Platform::GetLastActivePopup(WindowHandle window) {
  return ToHandle(::GetLastActivePopup(ToWindow(window)));
}

// Brought forward as Win16 did it: on top and active. A process that the
// foreground process started may take the foreground; where the system
// refuses, the window is still on top.
void Win32Platform::BringWindowToTop(WindowHandle window) {
  ::BringWindowToTop(ToWindow(window));
  ::SetForegroundWindow(ToWindow(window));
}

bool Win32Platform::IsIconic(WindowHandle window) { return ::IsIconic(ToWindow(window)) != FALSE; }

void Win32Platform::ShowWindow(WindowHandle window, int command) {
  ::ShowWindow(ToWindow(window), command);
}
