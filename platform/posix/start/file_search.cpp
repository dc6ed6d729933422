/*
 * Finds the file a start names and tells whether it can be run. LocateFile takes a name with a
 * slash as it stands; a bare name is tried in one folder first and then handed to LocateOnPath.
 * Both searches for a bare name rest on Examine, whose answer decides whether the search ends,
 * goes on or fails. FindSystemProgram uses the same search along PATH, but only after
 * SystemProgramPath has dropped the entries that are not absolute.
 */
#include "platform/posix/start/file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/posix/paths/dos_path.h"
#include "platform/posix/start/shell_errors.h"
#include "posix_files/file_helpers.h"
#include "posix_files/system_calls.h"

namespace posix {
namespace {

std::string WorkingDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE alone means the buffer was too small, and it is doubled for another try. On any other
    // failure "." makes Absolute answer "./name", which still resolves against the working
    // directory.
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string Join(const std::string& directory, const std::string& name) {
  // With no directory the name stays relative, so LocateFile's Absolute then puts it in the
  // working directory.
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return posix_files::Calls().stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The program `name` along `searchPath`, as execvp looks: an entry where it
// is not there, not executable or not to be seen (EACCES) is passed over,
// the last answering 5 when nothing else is found; any other failure ends
// the search with its number.
LocatedFile LocateOnPath(const std::string& name, const std::string& searchPath) {
  std::uint16_t error = shell_error::kFileNotFound;
  std::size_t start = 0;
  // The bound is inclusive so that an empty last entry counts: for "/bin:" (size 5) start becomes
  // 5 after the colon, one more turn looks in ".", and start 6 ends the loop. An empty searchPath
  // likewise gives one turn, in the working directory.
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    // An empty entry of PATH stands for the working directory.
    const std::string entry = end > start ? searchPath.substr(start, end - start) : ".";
    const std::string candidate = Join(entry, name);
    const Examined examined = Examine(candidate);
    if (examined.kind == Examined::Kind::program) return {0, Absolute(candidate)};
    if (examined.kind == Examined::Kind::unknown) {
      if (examined.error != shell_error::kAccessDenied) return {examined.error, {}};
      error = examined.error;
    }
    start = end + 1;
  }
  return {error, {}};
}

}  // namespace

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return WorkingDirectory() + "/" + path;
}

Examined Examine(const std::string& path) {
  struct stat status {};
  if (posix_files::Calls().stat(path.c_str(), &status) != 0) {
    // A name too long for any file is not there either.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
      return {Examined::Kind::absent, 0};
    }
    return {Examined::Kind::unknown, shell_error::ForErrno(errno)};
  }
  // Anything that is not a regular file, a directory included, is left to the desktop's program.
  // X_OK is not asked first, since on a directory it means the right to enter.
  if (!S_ISREG(status.st_mode)) return {Examined::Kind::document, 0};
  if (posix_files::Calls().access(path.c_str(), X_OK) == 0) return {Examined::Kind::program, 0};
  // Here stat has already succeeded, so EACCES says the file is not executable. The same errno
  // from stat above leaves the file unknown.
  if (errno == EACCES) return {Examined::Kind::document, 0};
  return {Examined::Kind::unknown, shell_error::ForErrno(errno)};
}

std::string FindProgram(const std::string& name, const std::string& searchPath) {
  LocatedFile located = LocateOnPath(name, searchPath);
  return located.error == 0 ? std::move(located.path) : std::string();
}

std::string SystemProgramPath(const char* searchPath) {
  const std::string path = searchPath != nullptr ? searchPath : "";
  std::string absolute;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // Empty and relative entries are dropped: "bin::/usr/bin:/bin" becomes "/usr/bin:/bin".
    if (end > start && path[start] == '/') {
      absolute += absolute.empty() ? "" : ":";
      absolute.append(path, start, end - start);
    }
    start = end + 1;
  }
  if (!absolute.empty()) return absolute;
  // The first confstr call only asks for the size, which counts the closing NUL; the resize below
  // takes that NUL off again.
  const std::size_t size = confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/usr/bin:/bin";
  std::string system(size, '\0');
  confstr(_CS_PATH, system.data(), size);
  system.resize(size - 1);
  return system;
}

std::string FindSystemProgram(const std::string& name, const char* searchPath) {
  return FindProgram(name, SystemProgramPath(searchPath));
}

LocatedFile LocateFile(const std::string& file, const std::string& directory,
                       const std::string& searchPath) {
  if (file.empty()) return {shell_error::kFileNotFound, {}};
  if (file.find('/') != std::string::npos) {
    const std::string found = WithNamesAsFound(file);
    struct stat status {};
    if (posix_files::Calls().stat(found.c_str(), &status) == 0) return {0, Absolute(found)};
    // errno is turned into a number before IsDirectory runs, because its own stat may overwrite
    // errno.
    std::uint16_t error = shell_error::ForErrno(errno);
    if (error == shell_error::kFileNotFound && !IsDirectory(posix_files::FolderOf(found))) {
      error = shell_error::kPathNotFound;
    }
    return {error, {}};
  }
  const std::string own = Absolute(WithNamesAsFound(Join(directory, file)));
  const Examined examined = Examine(own);
  if (examined.kind == Examined::Kind::unknown) return {examined.error, {}};
  // A document found here is an answer too, whereas LocateOnPath passes documents over.
  if (examined.kind != Examined::Kind::absent) return {0, own};
  return LocateOnPath(file, searchPath);
}

}  // namespace posix
