/*
 * Turns a ShellExecute-like request into a child process or a call to the desktop. ShellStart
 * converts the file and directory to native paths, checks the directory, locates the file, and
 * lets Examine choose between running it and opening it as a document. Only a program gets the
 * parameters, split and converted to the locale's encoding one by one. Each step that fails
 * returns its shell number at once, so nothing is started after an error.
 */
#include "platform/posix/start/file_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/posix/cp932_text.h"
#include "platform/posix/desktop/desktop_open.h"
#include "platform/posix/paths/dos_path.h"
#include "platform/posix/process/child_process.h"
#include "platform/posix/start/file_search.h"
#include "platform/posix/start/shell_errors.h"
#include "platform/posix/start/windows_arguments.h"
#include "posix_files/system_calls.h"

namespace posix {
namespace {

// The shell's answer for a default directory that cannot be entered.
std::uint16_t CheckDirectory(const std::string& directory) {
  struct stat status {};
  if (posix_files::Calls().stat(directory.c_str(), &status) != 0) {
    const std::uint16_t error = shell_error::ForErrno(errno);
    // A missing directory gives 3 rather than 2, as 2 would speak of the file.
    return error == shell_error::kFileNotFound ? shell_error::kPathNotFound : error;
  }
  if (!S_ISDIR(status.st_mode)) return shell_error::kPathNotFound;
  // On a directory X_OK is the right to enter it, which the child needs to make it its working
  // directory.
  if (posix_files::Calls().access(directory.c_str(), X_OK) != 0) return shell_error::kAccessDenied;
  return 0;
}

}  // namespace

std::uint16_t ShellStart(const char* file, const char* parameters, const char* directory,
                         const Codeset& codeset) {
  const std::string_view dosFile = file != nullptr ? file : "";
  const std::string_view dosDirectory = directory != nullptr ? directory : "";

  const std::optional<std::string> nativeFile = NativePath(dosFile, codeset);
  // A name that cannot be converted and an empty or null one are answered alike.
  if (!nativeFile || nativeFile->empty()) return shell_error::kFileNotFound;
  std::string nativeDirectory;
  if (!dosDirectory.empty()) {
    const std::optional<std::string> mapped = NativePath(dosDirectory, codeset);
    if (!mapped) return shell_error::kPathNotFound;
    const std::string found = WithNamesAsFound(*mapped);
    // The directory is judged before the file is looked for, so a bad directory is the answer even
    // when the file is missing too. Zero falls through.
    if (const std::uint16_t error = CheckDirectory(found)) return error;
    nativeDirectory = Absolute(found);
  }

  const char* searchPath = std::getenv("PATH");
  const LocatedFile located =
      LocateFile(*nativeFile, nativeDirectory, searchPath != nullptr ? searchPath : "");
  if (located.error != 0) return located.error;

  // LocateFile answers only a path, so the kind is asked here; the file may have changed in
  // between, hence the case for an absent one.
  const Examined examined = Examine(located.path);
  switch (examined.kind) {
    case Examined::Kind::program:
      break;
    case Examined::Kind::document:
      return shell_error::ForOpenOutcome(desktop::OpenWithAssociatedProgram(
          located.path, nativeDirectory, SystemProgramPath(std::getenv("PATH"))));
    case Examined::Kind::absent:
      return shell_error::kFileNotFound;  // gone since it was found
    case Examined::Kind::unknown:
      return examined.error;
  }

  // The program's own path comes first, as argv[0].
  std::vector<std::string> arguments{located.path};
  for (const std::string& argument :
       SplitWindowsArguments(parameters != nullptr ? parameters : "")) {
    // ASCII is the same in both encodings, so such an argument is passed on without calling
    // codeset.Name(), which may set the locale.
    if (IsAscii(argument)) {
      arguments.push_back(argument);
      continue;
    }
    std::optional<std::string> native = Convert(argument, codeset.Name(), kCp932);
    // One argument that cannot be converted gives up the whole start, before any process exists.
    if (!native) return shell_error::kInvalidData;
    arguments.push_back(std::move(*native));
  }
  // Never waited for: in its own session, with the signals at their
  // defaults and no descriptor beyond the standard three.
  process::Child program;
  program.program = located.path;
  program.arguments = std::move(arguments);
  program.newSession = true;
  program.defaultSignals = true;
  program.closeOthers = true;
  program.directory = nativeDirectory;
  program.collection = process::Collection::laterStart;
  pid_t child = 0;
  if (const int error = process::Start(program, &child)) {
    // Memory that ran out is the run's failure, not the shell's answer.
    if (error == ENOMEM) throw std::bad_alloc();
    // Other shortages, such as EAGAIN for too many processes, are still answered, as 8.
    return shell_error::ForErrno(error);
  }
  return shell_error::kStarted;
}

}  // namespace posix
