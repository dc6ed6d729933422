#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
Platform* current = nullptr;
}

Platform& CurrentPlatform() {
  if (current == nullptr) {
    // A program error, not a run-time condition: nothing can be shown yet.
    std::fputs("nvkeyctl: no platform installed\n", stderr);
    std::abort();
  }
  return *current;
}

void InstallPlatform(Platform* platform) { current = platform; }
