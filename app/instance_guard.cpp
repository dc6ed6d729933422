/*
 * Searches for the first title, then the second, and on a match optionally beeps and brings the
 * window forward.
 */
#include "app/instance_guard.h"

#include "app/message_reporter.h"
#include "platform/platform.h"

std::int16_t FindRunningInstance(const Text& title, const Text& alternateTitle,
                                 std::int16_t activate, std::int16_t beep) {
  Platform& platform = CurrentPlatform();
  WindowHandle window = platform.FindWindow(title.GetString());
  if (window == 0) window = platform.FindWindow(alternateTitle.GetString());
  if (window == 0) return 0;

  if (beep != 0) MessageReporter().AlertBeep(box_type::kExclamation);
  if (activate != 0) {
    const WindowHandle popup = platform.GetLastActivePopup(window);
    platform.BringWindowToTop(window);
    if (platform.IsIconic(window)) platform.ShowWindow(window, win::kSwRestore);
    // With no pop-up open the handle equals `window`, already raised; a real pop-up goes last to
    // end on top.
    if (popup != window) platform.BringWindowToTop(popup);
  }
  return 1;
}
