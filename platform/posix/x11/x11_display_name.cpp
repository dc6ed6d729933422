#include "platform/posix/x11/x11_display_name.h"

namespace x11 {
namespace {

constexpr int kHighestDisplay = 59535;  // the last one whose TCP port fits 16 bits

// A decimal number that is the whole of `text`; -1 when it is not one.
int WholeNumber(std::string_view text, int highest) {
  if (text.empty()) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > highest) return -1;
  }
  return value;
}

}  // namespace

std::optional<X11DisplayName> ParseX11DisplayName(std::string_view name) {
  std::string_view rest = name;
  std::string_view protocol;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos && slash != 0) {
    protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos || rest[0] == '/') return std::nullopt;
  if (colon > 0 && rest[colon - 1] == ':') return std::nullopt;  // DECnet
  X11DisplayName parsed;
  parsed.host = std::string(rest.substr(0, colon));
  std::string_view display = rest.substr(colon + 1);
  std::string_view screen;
  if (const auto dot = display.find('.'); dot != std::string_view::npos) {
    screen = display.substr(dot + 1);
    display = display.substr(0, dot);
  }
  parsed.number = WholeNumber(display, kHighestDisplay);
  if (parsed.number < 0) return std::nullopt;
  if (!screen.empty()) {
    parsed.screen = WholeNumber(screen, 255);
    if (parsed.screen < 0) return std::nullopt;
  }
  if (protocol.empty()) {
    parsed.local = parsed.host.empty() || parsed.host == "unix";
  } else if (protocol == "unix" || protocol == "local") {
    parsed.local = true;
  } else if (protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
    parsed.local = false;
    if (parsed.host.empty()) parsed.host = "localhost";
  } else {
    return std::nullopt;
  }
  if (parsed.local) parsed.host.clear();
  return parsed;
}

}  // namespace x11
