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
#include <string>

#include "platform/posix/codeset.h"

namespace posix {

struct LocatedFile {
  std::uint16_t error = 0;  // 0: found, else the shell's error number
  std::string path;         // absolute, native
};

// Where the file named `file` (native) is, as Windows' shell looks for it: a
// name with a directory as it stands (relative to the working directory); a
// bare name in `directory` when one is given, else in the working directory,
// then along `searchPath` (PATH: programs only). A name with a directory that
// is missing answers 2 when its directory exists, else 3. A file whose state
// cannot be learnt (a call that fails for another reason than "not there")
// answers the shell's number for that failure, and no further place is
// looked in.
LocatedFile LocateFile(const std::string& file, const std::string& directory,
                       const std::string& searchPath);

// Starts `file` as described above. `codeset` is the locale's encoding.
// Answers shell_error::kStarted, or the shell's error number.
std::uint16_t ShellStart(const char* file, const char* parameters, const char* directory,
                         const Codeset& codeset);

// The executable `name` along `searchPath`, or empty; an empty entry stands
// for the working directory, as for a shell.
std::string FindProgram(const std::string& name, const std::string& searchPath);

// Where the programs that this program runs for itself (the desktop's sound
// player, the desktop's program for a document) are looked for: the
// absolute entries of `searchPath` (PATH), or the system's default path
// when it is unset or empty (or has none); never the working directory.
std::string SystemProgramPath(const char* searchPath);

// The executable `name` along SystemProgramPath(`searchPath`), or empty.
std::string FindSystemProgram(const std::string& name, const char* searchPath);

}  // namespace posix
