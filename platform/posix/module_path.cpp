#include "platform/posix/module_path.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/cp932_text.h"
#include "platform/posix/dos_path.h"

namespace posix {
namespace {
constexpr const char* kOwnFile = "/proc/self/exe";
}  // namespace

std::optional<std::string> ExecutableRealPath() {
  // The system's own link to the running file names it by its real path
  // already; that it still names the same file is checked, as a file that
  // was moved or deleted since leaves a stale name behind. Where either
  // fails, realpath answers.
  char link[PATH_MAX];
  const ssize_t length = readlink(kOwnFile, link, sizeof link);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof link && link[0] == '/') {
    const std::string path(link, static_cast<std::size_t>(length));
    struct stat named {};
    struct stat running {};
    if (stat(path.c_str(), &named) == 0 && stat(kOwnFile, &running) == 0 &&
        named.st_dev == running.st_dev && named.st_ino == running.st_ino) {
      return path;
    }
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
