#include "platform/posix/module_path.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/cp932_text.h"
#include "platform/posix/dos_path.h"

namespace posix {
namespace {
constexpr const char* kOwnFile = "/proc/self/exe";

// True when `path` names the file this process runs.
bool IsRunningFile(const std::string& path) {
  struct stat named {};
  if (stat(path.c_str(), &named) != 0) return false;
  // The running file itself, opened through the system's link to it.
  const int own = open(kOwnFile, O_PATH | O_CLOEXEC);
  if (own < 0) return false;
  struct stat running {};
  const bool same =
      fstat(own, &running) == 0 && named.st_dev == running.st_dev && named.st_ino == running.st_ino;
  close(own);
  return same;
}
}  // namespace

std::optional<std::string> ExecutableRealPath() {
  // The system's own link to the running file names it by its real path
  // already; that the name still leads to that very file is checked, as a
  // file that was moved or deleted since leaves a stale name behind. Where
  // either fails, realpath answers.
  char link[PATH_MAX];
  const ssize_t length = readlink(kOwnFile, link, sizeof link);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof link && link[0] == '/') {
    const std::string path(link, static_cast<std::size_t>(length));
    if (IsRunningFile(path)) return path;
  }
  char* resolved = realpath(kOwnFile, nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

std::optional<std::string> DosModulePath(const std::string& nativePath, const Codeset& codeset) {
  const std::optional<std::string> cp932 = HeldAsCp932(nativePath, codeset);
  if (!cp932) return std::nullopt;
  return PosixToDosSeparators(*cp932);
}

}  // namespace posix
