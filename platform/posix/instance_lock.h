// The previous-instance test on POSIX: a lock held for the whole run on a
// lock file per user and per program file.
//
// The lock file lives in a directory only the user can write:
// $XDG_RUNTIME_DIR when it is such a directory, else /tmp/nvkeyctl-<uid>,
// created with mode 0700 and refused unless it is a real directory (not a
// symbolic link) owned by the user and closed to everyone else. Its name is
// derived from the program file's real path, so copies of one program file
// share it and other program files do not. It is opened close-on-exec, so a
// started program never inherits it, and the lock ends with the process.
#pragma once

#include <optional>
#include <string>

namespace posix {

// The directory for lock files, or nullopt when no safe one can be had.
// `runtimeDirectory` is $XDG_RUNTIME_DIR (or null); `fallbackParent` is where
// the private directory is made when that is unusable ("/tmp").
std::optional<std::string> LockDirectory(const char* runtimeDirectory,
                                         const std::string& fallbackParent);

// True when `path` is a directory (not a link to one) owned by the user that
// no one else can write into.
bool IsPrivateDirectory(const std::string& path);

// The lock file's name for a program file's real path.
std::string LockFileName(const std::string& programPath);

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Outcome { acquired, heldElsewhere, unavailable };

  // Creates the lock file at `path` (mode 0600) when missing and tries to
  // lock it without waiting. `heldElsewhere`: another process (or another
  // open of the file) holds it; `unavailable`: it cannot be opened or locked.
  Outcome Acquire(const std::string& path);

  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

}  // namespace posix
