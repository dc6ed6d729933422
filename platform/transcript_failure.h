// The one line on standard error for a transcript that cannot be opened or
// written, in pieces that a signal handler or a run out of memory can write
// around the path without making a text.
#pragma once

inline constexpr char kTranscriptFailureStart[] = "nvkeyctl: NVKEYCTL_TRANSCRIPT=";
inline constexpr char kTranscriptFailureEnd[] =
    ": cannot be opened or written; the lines of this run that it cannot take are lost\n";
