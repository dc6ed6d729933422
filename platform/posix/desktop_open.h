// Opening a file that is not a program: with the program that the desktop
// associates with its type, by the freedesktop.org rules (shared MIME info
// for the type, mimeapps.list and .desktop files for the program), as GIO
// implements them.
#pragma once

#include <cstdint>
#include <string>

namespace posix {

// Opens the file at `path` (native, absolute) with the desktop's program for
// its type, started in `directory` (native; empty: this one) in its own
// session and never waited for. Answers shell_error::kStarted, or the
// shell's error number: kNoAssociation when no program is associated with the
// type (also when GIO is missing), decided before anything is started.
std::uint16_t OpenWithAssociatedProgram(const std::string& path, const std::string& directory);

}  // namespace posix
