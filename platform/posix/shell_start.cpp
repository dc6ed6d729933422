#include "platform/posix/shell_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/posix/cp932_text.h"
#include "platform/posix/desktop/desktop_open.h"
#include "platform/posix/detached_process.h"
#include "platform/posix/dos_path.h"
#include "platform/posix/shell_errors.h"
#include "platform/posix/windows_arguments.h"
#include "posix_files/file_helpers.h"

namespace posix {
namespace {

std::string WorkingDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE only means that the buffer is too small, so it is doubled and tried again; on any other
  // failure the relative "." stands in.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Only puts the working directory in front; links and ".." parts stay unresolved.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return WorkingDirectory() + "/" + path;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The regular file test is needed because directories usually carry execute permission too.
bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The shell's answer for a default directory that cannot be entered.
std::uint16_t CheckDirectory(const std::string& directory) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    const std::uint16_t error = shell_error::ForErrno(errno);
    // ForErrno gives 2 for ENOENT, but here the missing thing is a directory, so it becomes 3.
    return error == shell_error::kFileNotFound ? shell_error::kPathNotFound : error;
  }
  if (!S_ISDIR(status.st_mode)) return shell_error::kPathNotFound;
  // On a directory, execute permission is the right to enter it.
  if (access(directory.c_str(), X_OK) != 0) return shell_error::kAccessDenied;
  return 0;
}

}  // namespace

std::string FindProgram(const std::string& name, const std::string& searchPath) {
  std::size_t start = 0;
  // The comparison includes the end so that a trailing colon counts as an empty entry: "/bin:"
  // yields "/bin" and then ".".
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    // An empty entry of PATH stands for the working directory.
    const std::string entry = end > start ? searchPath.substr(start, end - start) : ".";
    const std::string candidate = Join(entry, name);
    if (IsExecutableFile(candidate)) return Absolute(candidate);
    start = end + 1;
  }
  return {};
}

LocatedFile LocateFile(const std::string& file, const std::string& directory,
                       const std::string& searchPath) {
  if (file.empty()) return {shell_error::kFileNotFound, {}};
  if (file.find('/') != std::string::npos) {
    struct stat status {};
    if (stat(file.c_str(), &status) == 0) return {0, Absolute(file)};
    std::uint16_t error = shell_error::ForErrno(errno);
    if (error == shell_error::kFileNotFound && !IsDirectory(posix_files::FolderOf(file))) {
      error = shell_error::kPathNotFound;
    }
    return {error, {}};
  }
  const std::string own = Join(directory, file);
  if (Exists(own)) return {0, Absolute(own)};
  std::string onPath = FindProgram(file, searchPath);
  if (!onPath.empty()) return {0, std::move(onPath)};
  return {shell_error::kFileNotFound, {}};
}

std::uint16_t ShellStart(const char* file, const char* parameters, const char* directory,
                         const Codeset& codeset) {
  const std::string_view dosFile = file != nullptr ? file : "";
  const std::string_view dosDirectory = directory != nullptr ? directory : "";

  const std::optional<std::string> nativeFile = NativePath(dosFile, codeset);
  if (!nativeFile || nativeFile->empty()) return shell_error::kFileNotFound;
  // Stays empty when the caller names no directory; LocateFile then looks for a plain name in the
  // working directory.
  std::string nativeDirectory;
  if (!dosDirectory.empty()) {
    const std::optional<std::string> mapped = NativePath(dosDirectory, codeset);
    if (!mapped) return shell_error::kPathNotFound;
    if (const std::uint16_t error = CheckDirectory(*mapped)) return error;
    nativeDirectory = Absolute(*mapped);
  }

  const char* searchPath = std::getenv("PATH");
  const LocatedFile located =
      LocateFile(*nativeFile, nativeDirectory, searchPath != nullptr ? searchPath : "");
  if (located.error != 0) return located.error;

  // Whatever exists but cannot be run, a folder included, goes to the desktop, and `parameters`
  // are not passed along.
  if (!IsExecutableFile(located.path)) {
    return shell_error::ForOpenOutcome(
        desktop::OpenWithAssociatedProgram(located.path, nativeDirectory));
  }

  // By convention the first argument is the program itself, so the caller's parameters follow it.
  std::vector<std::string> arguments{located.path};
  for (const std::string& argument :
       SplitWindowsArguments(parameters != nullptr ? parameters : "")) {
    if (IsAscii(argument)) {
      arguments.push_back(argument);
      continue;
    }
    std::optional<std::string> native = Convert(argument, codeset.Name(), kCp932);
    // Returning before StartDetached means that no program ever runs with only some of its
    // arguments.
    if (!native) return shell_error::kInvalidData;
    arguments.push_back(std::move(*native));
  }
  pid_t child = 0;
  // A result other than 0 is an errno value: EACCES, for example, becomes 5 through ForErrno.
  if (const int error = StartDetached(located.path, arguments, nativeDirectory, &child)) {
    // Memory that ran out is the run's failure, not the shell's answer.
    if (error == ENOMEM) throw std::bad_alloc();
    return shell_error::ForErrno(error);
  }
  return shell_error::kStarted;
}

}  // namespace posix
