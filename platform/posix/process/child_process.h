// Starting a program that this one never waits for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace posix {

// Starts the executable file `path` (no PATH search, never through a shell)
// with `arguments` as its argv (arguments[0] included), in its own session,
// with the signal mask and dispositions reset and no descriptor beyond the
// standard three. `directory` empty: the current one. Answers 0 when the
// program has been started (`*pid` set), else the errno of the failure,
// including the failure of its exec.
int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& directory, pid_t* pid);

// Collects the programs started so that finished ones leave no zombie
// behind; never waits.
void ReapFinishedChildren();

}  // namespace posix
