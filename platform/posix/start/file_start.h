// ShellExecute's equivalent on POSIX.
//
// The file and default directory are DOS paths (backslashes) in code page
// 932; the parameters are handed on with their backslashes. An executable
// file is started directly, never through a shell, with the parameters split
// as a Windows program's start-up code splits them; any other file is opened
// with the program the desktop associates with its type. The started program
// runs in its own session and is never waited for.
#pragma once

#include <cstdint>

#include "platform/posix/text/codeset.h"

namespace posix {

// Starts `file` as described above. `codeset` is the locale's encoding.
// Answers shell_error::kStarted, or the shell's error number.
std::uint16_t ShellStart(const char* file, const char* parameters, const char* directory,
                         const Codeset& codeset);

}  // namespace posix
