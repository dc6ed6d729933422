#include "platform/posix/paths/module_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "cp932/cp932.h"
#include "platform/posix/cp932_text.h"
#include "platform/posix/paths/dos_path.h"

namespace posix {
namespace {
constexpr const char* kOwnFile = "/proc/self/exe";
// The longest module path, without its terminator, and the longest
// directory part, as the program's own code holds them.
constexpr std::size_t kMaxModulePath = 259;
constexpr std::size_t kMaxDirectory = 255;

// Bytes of the directory part of a DOS path: up to and including the last
// backslash, walked by code page 932 characters.
std::size_t DirectoryLength(std::string_view dosPath) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < dosPath.size(); at += cp932::CharacterLength(dosPath, at)) {
    if (dosPath[at] == '\\') end = at + 1;  // a trail byte is stepped over
  }
  return end;
}
}  // namespace

std::optional<std::string> ExecutableRealPath() {
  // The system's own link to the running file holds the file's real path
  // already: what realpath would find by resolving it, with one system call
  // where realpath makes one for every part of the path. A file deleted since
  // it started leaves a name that ends in " (deleted)" and names nothing, so
  // that the name is still there is checked; where it is not, realpath
  // answers as it always did.
  char link[PATH_MAX];
  const ssize_t length = readlink(kOwnFile, link, sizeof link);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof link && link[0] == '/') {
    const std::string path(link, static_cast<std::size_t>(length));
    struct stat named {};
    if (stat(path.c_str(), &named) == 0) return path;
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
  std::optional<std::string> dos = PosixToDosSeparators(*cp932);
  // Never cut: a cut path, or a cut directory, names another file.
  if (dos && (dos->size() > kMaxModulePath || DirectoryLength(*dos) > kMaxDirectory)) {
    return std::nullopt;
  }
  return dos;
}

}  // namespace posix
