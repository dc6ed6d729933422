// The standard streams and signals of the process, made safe at start.
#pragma once

namespace posix {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (for
// reading on 0, for writing on 1 and 2), so that no file opened later takes
// a standard stream's number; then ignores SIGPIPE, so that a write to a
// pipe whose reader has gone fails with EPIPE instead of ending the run.
// Called first in main, before anything else opens a file. Programs started
// later get every signal at its default (process/child_process.h).
void PrepareStandardStreams();

}  // namespace posix
