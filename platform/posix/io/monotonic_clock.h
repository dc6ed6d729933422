// The clock that every wait of the platform is measured on: monotonic, so
// that a change of the wall clock neither lengthens nor cuts a wait.
#pragma once

#include <time.h>

namespace io {

inline long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace io
