// The last report of a run whose platform could not be made: memory ran out
// (or another failure came) before the automation layer stood.
#pragma once

#include <cstdint>

namespace posix {

// Records the fatal box of `kind` (its sound, the box) and the end line with
// exit code 0 in the transcript NVKEYCTL_TRANSCRIPT names, as the automation
// layer would. Made in fixed buffers and written with single writes, so it
// needs no memory; no box is drawn.
void ReportEarlyFailure(std::int16_t kind) noexcept;

}  // namespace posix
