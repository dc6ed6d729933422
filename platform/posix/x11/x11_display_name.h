// The X display a name such as $DISPLAY's names: [protocol/][host]:number[.screen].
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace x11 {

struct X11DisplayName {
  bool local = true;  // the server's UNIX socket; else TCP to `host`
  std::string host;
  int number = 0;
  int screen = 0;
};

// The parts of `name`; none for an empty name, a DECnet name or a protocol
// other than unix, local, tcp, inet and inet6.
std::optional<X11DisplayName> ParseX11DisplayName(std::string_view name);

}  // namespace x11
