// Whether an X display answers at all, before Xlib is given it: Xlib waits
// without end for the reply to its connection set-up, so a server that
// accepts connections but is stopped would hold every run.
#pragma once

namespace desktop {

enum class DisplayProbe {
  answers,  // the server replied to a connection set-up in time
  silent,   // it accepted or held the connection but did not reply in time
  unknown,  // a display name or a transport this probe does not try
};

// Connects to the display `name` names (as in $DISPLAY: the local socket,
// or TCP for a host) and sends a connection set-up; any reply within
// `timeoutMilliseconds`, counted from the call, is an answer.
DisplayProbe ProbeDisplay(const char* name, int timeoutMilliseconds);

}  // namespace desktop
