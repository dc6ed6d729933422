// The socket to an X server: its UNIX socket for a local display, else TCP.
#pragma once

#include "platform/posix/x11/x11_authority.h"
#include "platform/posix/x11/x11_display_name.h"

namespace desktop {

struct X11Socket {
  enum class Outcome {
    made,
    slow,    // the server held the connection past the deadline
    failed,  // nothing listens there
  };
  Outcome outcome = Outcome::failed;
  int descriptor = -1;  // made: the caller's to close
  // Whom the authority file names for this connection.
  X11AuthorityTarget target;
};

// Connects to the display `name`, by `deadline` (on the monotonic clock,
// posix::MonotonicMilliseconds).
X11Socket ConnectX11Socket(const X11DisplayName& name, long long deadline);

}  // namespace desktop
