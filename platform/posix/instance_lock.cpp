#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace posix {

bool IsPrivateDirectory(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> LockDirectory(const char* runtimeDirectory,
                                         const std::string& fallbackParent) {
  if (runtimeDirectory != nullptr && runtimeDirectory[0] == '/' &&
      IsPrivateDirectory(runtimeDirectory)) {
    return std::string(runtimeDirectory);
  }
  const uid_t user = geteuid();
  const std::string own =
      fallbackParent + "/nvkeyctl-" + std::to_string(static_cast<unsigned long>(user));
  // Made when missing (after the first run it is there); mkdir does not
  // follow a link that stands in its place, and whatever is there is checked
  // before it is trusted.
  struct stat status {};
  if (lstat(own.c_str(), &status) != 0) {
    if (errno != ENOENT || (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) ||
        lstat(own.c_str(), &status) != 0) {
      return std::nullopt;
    }
  }
  // The directory this program makes for itself must be closed to others
  // altogether, as it was made: a directory (not a link to one) of the user's
  // with no access for anyone else.
  if (!S_ISDIR(status.st_mode) || status.st_uid != user || (status.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return own;
}

std::string LockFileName(const std::string& programPath) {
  // FNV-1a, 64 bits: stable across runs and builds, unlike std::hash.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : programPath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Sixteen hexadecimal digits, as "%016llx" writes them; written here, as
  // the formatter costs a run more than the rest of the lock.
  constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "nvkeyctl-0000000000000000.lock";
  for (std::size_t i = 0; i < 16; ++i) {
    name[9 + 15 - i] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return name;
}

InstanceLock::~InstanceLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

InstanceLock::Outcome InstanceLock::Acquire(const std::string& path) {
  if (descriptor_ >= 0) return Outcome::acquired;
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return Outcome::unavailable;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    close(descriptor);
    return Outcome::unavailable;
  }
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(descriptor);
    return error == EWOULDBLOCK ? Outcome::heldElsewhere : Outcome::unavailable;
  }
  descriptor_ = descriptor;
  return Outcome::acquired;
}

}  // namespace posix
