// The last report of a run whose platform could not be made: memory ran out
// (or another failure came) before the automation layer stood.
#pragma once

namespace posix {

// Records the fatal box showing `fatalText` (a code page 932 text: one of the
// program's fixed fatal texts, which the caller hands in) with its sound, and
// the end line with exit code 0, in the transcript NVKEYCTL_TRANSCRIPT names,
// as the automation layer would. Made in fixed buffers and written with
// single writes, so it needs no memory; no box is drawn.
void ReportEarlyFailure(const char* fatalText) noexcept;

}  // namespace posix
