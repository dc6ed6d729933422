// The socket to an X server: its UNIX socket for a local display, else TCP.
#pragma once

#include <netdb.h>

#include "platform/posix/io/stream_socket.h"
#include "platform/posix/x11/x11_authority.h"
#include "platform/posix/x11/x11_display_name.h"

namespace x11 {

struct X11Socket {
  using Outcome = io::Connected;
  Outcome outcome = Outcome::failed;
  int descriptor = -1;  // made: the caller's to close
  // Whom the authority file names for this connection.
  X11AuthorityTarget target;
};

// Looks a host's addresses up as getaddrinfo does (which the tests replace).
using X11NameLookup = int (*)(const char* host, const char* service, const addrinfo* hints,
                              addrinfo** found);

// Connects to the display `name`, by `deadline` (on the monotonic clock,
// io::MonotonicMilliseconds). The name of a `host:N` display is looked up
// on a thread of its own, so that a name server that does not answer holds
// the run no longer than the deadline; a lookup still going then is left
// to end by itself.
X11Socket ConnectX11Socket(const X11DisplayName& name, long long deadline,
                           X11NameLookup lookup = getaddrinfo);

}  // namespace x11
