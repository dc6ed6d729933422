// Opening a file that is not a program: with the program that the desktop
// associates with its type, by the freedesktop.org rules (shared MIME info
// for the type, mimeapps.list and .desktop files for the program), as GIO
// implements them.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {

// How an opening went; the POSIX platform answers each with the shell's
// error number of the same name.
enum class OpenOutcome : std::uint8_t {
  started,
  // No program is associated with the type (also when GIO is missing),
  // decided before anything is started.
  noAssociation,
  // The file's type could not be read.
  fileNotFound,
  // The program is not a desktop entry, or it failed to start for a reason
  // not named below.
  associationIncomplete,
  // The program failed to start:
  pathNotFound,
  accessDenied,
  outOfMemory,
  badFormat,
  sharingViolation,
};

// Opens the file at `path` (native, absolute) with the desktop's program for
// its type, started in `directory` (native; empty: this one) in its own
// session and never waited for. GIO does it in a child of this process,
// which answers how it went and ends. A program that its desktop entry names
// without a folder is looked for along `programPath` alone (folders
// separated by colons), which the program then has as its PATH.
OpenOutcome OpenWithAssociatedProgram(const std::string& path, const std::string& directory,
                                      const std::string& programPath);

}  // namespace desktop
