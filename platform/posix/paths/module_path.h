// The program's own file: the real path of the running executable.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/text/codeset.h"

namespace posix {

// The real path (native) of the running executable, or nullopt.
std::optional<std::string> ExecutableRealPath();

// A native absolute path as the DOS path the program's own code sees: code
// page 932 with backslashes; nullopt when it cannot be so without change (a
// character code page 932 lacks, a backslash in a name, 260 bytes or more,
// a directory part longer than 255 bytes). Raises NoConverter when the
// locale's encoding has no converter here.
std::optional<std::string> DosModulePath(const std::string& nativePath, const Codeset& codeset);

}  // namespace posix
