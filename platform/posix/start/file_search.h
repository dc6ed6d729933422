// Where the shell finds a file to start, and where the programs this one
// runs for itself are found.
#pragma once

#include <cstdint>
#include <string>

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

// What the shell learns of a file it may start. Only "not there" and "not
// executable" are answers about the file; any other failure of a call
// (no memory, no permission to look) leaves its state unknown, and is the
// start failing with the shell's number for it, never a reason to open it
// as a document or to look further for another file of its name.
struct Examined {
  enum class Kind { absent, program, document, unknown };
  Kind kind = Kind::absent;
  std::uint16_t error = 0;  // of an unknown one
};
Examined Examine(const std::string& path);

// `path` made absolute against the working directory.
std::string Absolute(const std::string& path);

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
