// A listening socket for a fake X server of the tests: the abstract socket of
// the first free display number in a range, so that tests running at once
// never meet another's server.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace x11_fake {

// Listens on the first display number in [first, last) whose abstract socket
// is free; answers the descriptor and sets `display` (":N"), or -1.
inline int ListenOnFreeDisplay(int first, int last, std::string& display) {
  for (int number = first; number < last; ++number) {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
        listen(listener, 4) == 0) {
      display = ":" + std::to_string(number);
      return listener;
    }
    close(listener);
  }
  return -1;
}

}  // namespace x11_fake
