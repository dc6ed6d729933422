// What signals do to a run. SIGTERM, SIGINT and SIGHUP end it at once,
// whatever it waits for: the box helper is ended, the transcript's last line
// says which signal ended the run, and the process then ends by that same
// signal, so that whoever sent it sees it. SIGPIPE and SIGXFSZ never end a
// run: a write they would stop fails like any other.
//
// All of it happens in the handler, with calls that are safe there (open,
// write, kill, sigaction, raise), so that no wait needs to watch for it.
#pragma once

namespace posix {

// Installs the handlers. `transcript` (NVKEYCTL_TRANSCRIPT's native value,
// or nullptr) is copied for the end line. A signal the program was started
// with ignored (SIGHUP under nohup, SIGINT in a background job) stays so.
void HandleRunSignals(const char* transcript);

// The run's own end line has been written: a signal from now on ends the
// process without another.
void MarkRunEnded();

// Blocks the ending signals (`hold`) or lets them through again; one that
// came meanwhile is taken then.
void HoldEndingSignals(bool hold);

// A line could not be written to the transcript: the automation layer says
// so, and the end line of a signal need not say it again.
void MarkTranscriptFailureSaid();

// Writes the line that says the transcript at `path` cannot be written, with
// calls that are safe in a signal handler; control characters of the path
// are written as '?'.
void SayTranscriptFailure(const char* path);

}  // namespace posix
