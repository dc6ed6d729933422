// PosixPlatform: other programs' windows, found and brought forward on the
// X display.
#include "platform/posix/cp932_text.h"
#include "platform/posix/native_platform.h"

WindowHandle PosixPlatform::FindWindow(const char* title) {
  // Without a display there is nothing to find, nor any title to convert.
  if (title == nullptr || !DisplayAvailable()) return 0;
  return windows_.Find(posix::Cp932ToUtf8(title));
}

WindowHandle PosixPlatform::GetLastActivePopup(WindowHandle window) {
  return windows_.LastActivePopup(window);
}

void PosixPlatform::BringWindowToTop(WindowHandle window) { windows_.BringToTop(window); }

bool PosixPlatform::IsIconic(WindowHandle window) { return windows_.IsIconic(window); }

void PosixPlatform::ShowWindow(WindowHandle window, int command) { windows_.Show(window, command); }
