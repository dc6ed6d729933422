// One bounded wait on a socket, shared by the X and the Wayland connections.
#pragma once

#include <poll.h>

#include <cerrno>

#include "platform/posix/monotonic_clock.h"
#include "platform/posix/wait_budget.h"

namespace posix {

// Waits for `events` on `descriptor` until `deadline` (monotonic
// milliseconds), cut to what `budget` has left and charged to it (no budget:
// the deadline alone). Answers the events that came, every event asked for
// when the peer hung up or failed (the read or write that follows meets
// it); 0 when the time ran out; -1 when poll itself failed.
inline int PollUntil(int descriptor, short events, long long deadline, WaitBudget* budget) {
  pollfd watched{descriptor, events, 0};
  while (true) {
    const long long now = MonotonicMilliseconds();
    const long long end = budget != nullptr ? budget->Cut(deadline, now) : deadline;
    if (end <= now) return 0;
    const int ready = poll(&watched, 1, static_cast<int>(end - now));
    if (budget != nullptr) budget->SpendSince(now);
    if (ready > 0) return (watched.revents & (POLLHUP | POLLERR)) != 0 ? events : watched.revents;
    if (ready < 0 && errno != EINTR) return -1;
  }
}

}  // namespace posix
