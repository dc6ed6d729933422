// Signals as a program the run starts expects them: none blocked, each at
// its default action. Called in a child between fork and exec, so only
// async-signal-safe calls.
#pragma once

#include <signal.h>

namespace posix {

inline void RestoreDefaultSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    sigaction(signalNumber, &defaults, nullptr);
  }
}

}  // namespace posix
