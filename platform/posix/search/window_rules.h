// The rules of Windows' window calls that every window system the POSIX
// platform searches follows alike: how titles compare, and what a show
// command asks of a window. The X client, the Wayland client and KWin's
// scripting take them from here, so that neither client knows the other.
#pragma once

#include <cstddef>
#include <string_view>

namespace posix {

// Titles compare as Windows' window search compares them: whole, ASCII
// letters without case, every other byte as it is.
inline bool SameWindowTitle(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// What a show command (ShowWindow's SW_ number) asks of a window: SW_HIDE
// withdraws it; SW_SHOWMINIMIZED, SW_MINIMIZE and SW_SHOWMINNOACTIVE
// minimise it; every other command (restore, show, ...) shows it.
enum class ShowAction { hide, minimise, show };

inline ShowAction ShowActionOf(int command) {
  switch (command) {
    case 0:
      return ShowAction::hide;
    case 2:
    case 6:
    case 7:
      return ShowAction::minimise;
    default:
      return ShowAction::show;
  }
}

}  // namespace posix
