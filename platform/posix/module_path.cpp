#include "platform/posix/module_path.h"

#include <climits>
#include <cstdlib>

#include "platform/posix/cp932_text.h"
#include "platform/posix/dos_path.h"

namespace posix {

std::optional<std::string> ExecutableRealPath() {
  char* resolved = realpath("/proc/self/exe", nullptr);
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
