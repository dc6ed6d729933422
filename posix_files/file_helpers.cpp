#include "posix_files/file_helpers.h"

#include <unistd.h>

#include <cerrno>

#include "posix_files/system_calls.h"

namespace posix_files {

bool Descriptor::Close() {
  if (descriptor_ < 0) return true;
  const int result = Calls().close(descriptor_);
  descriptor_ = -1;
  return result == 0;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Calls().write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace posix_files
