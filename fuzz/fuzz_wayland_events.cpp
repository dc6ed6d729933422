// The Wayland client on anything a compositor may send: the framing of its
// messages, their arguments, and the list of toplevels built from them, then
// the search and the requests over that list.
//
// Input: the compositor's bytes, all of them sent before the client starts
// and the compositor's end then closed, so that each run reads them to the
// end or to the first nonsense, without waiting.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/posix/io/wait_budget.h"
#include "platform/posix/wayland/wayland_toplevels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // What a socket pair's buffer holds without a reader.
  if (size > 65536) return 0;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t done = send(pair[0], data + sent, size - sent, MSG_NOSIGNAL);
    if (done <= 0) break;
    sent += static_cast<std::size_t>(done);
  }
  shutdown(pair[0], SHUT_WR);
  {
    io::WaitBudget budget(io::WaitBudget::kWindowSearchMilliseconds);
    wayland::WaylandToplevels toplevels(wayland::WaylandConnection::kAnswerMilliseconds, &budget);
    toplevels.Start(pair[1]);
    const wayland::WaylandToplevels::Id found = toplevels.Find("NVKeyCtl");
    const wayland::WaylandToplevels::Id popup = toplevels.LastActivePopup(found);
    toplevels.Activate(found);
    if (toplevels.IsMinimized(found)) toplevels.SetMinimized(found, false);
    if (popup != found) toplevels.Activate(popup);
  }
  close(pair[0]);
  return 0;
}
