/*
 * Replaces a profile by writing a new file beside it and renaming that over the old one, so a
 * reader opening the path finds either the old bytes or the new. A FolderLock comes first:
 * RemoveLeftovers does nothing without the lock, and Replace flushes the folder through the lock's
 * descriptor. RemoveLeftovers recognises exactly the names that Replace creates, so the code that
 * builds a temporary name and the code that tests one must change together. A rename replaces a
 * symbolic link itself, so a caller that wants the link kept passes Replace the path FollowLinks
 * gives.
 */
#include "ini/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "posix_files/file_helpers.h"
#include "posix_files/system_calls.h"

namespace ini::file {

using posix_files::Calls;
using posix_files::Descriptor;
using posix_files::FolderOf;
using posix_files::WriteAll;

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr int kTemporaryNameAttempts = 100;

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of a new file beside the profile `base`: "." base "." pid "." count.
std::string TemporaryName(const std::string& base, pid_t process, unsigned count) {
  return "." + base + "." + std::to_string(process) + "." + std::to_string(count);
}

// A count as std::to_string writes it: decimal digits, no leading zero, no
// more than an unsigned or a process id takes.
bool IsCount(std::string_view text) {
  // Ten digits hold the largest 32-bit unsigned, 4294967295.
  constexpr std::size_t kMostDigits = 10;
  return !text.empty() && text.size() <= kMostDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos &&
         (text.size() == 1 || text[0] != '0');
}

// Whether `name` is exactly what TemporaryName gives for the profile `base`.
bool IsTemporaryName(std::string_view name, std::string_view base) {
  // The size test comes first, as it makes the index base.size() + 1 below valid.
  if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.') {
    return false;
  }
  const std::string_view rest = name.substr(base.size() + 2);
  // For base "a.ini" and name ".a.ini.12.0", rest is "12.0" and splits into "12" and "0". A
  // further dot would land in the second part, which IsCount then refuses.
  const std::size_t dot = rest.find('.');
  return dot != std::string_view::npos && IsCount(rest.substr(0, dot)) &&
         IsCount(rest.substr(dot + 1));
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::optional<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  // The bound is inclusive: a chain of 40 links still resolves, as the last pass looks at the 40th
  // link's target.
  for (int link = 0; link <= kMaxLinks; ++link) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // Some file systems report a link's size as 0, so there is room to spare. A result that fills
    // the buffer may be cut short and is refused below.
    std::vector<char> target(static_cast<std::size_t>(info.st_size) + 256);
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    const std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) return std::nullopt;
    // A relative target counts from the link's own folder: "/a/b" pointing to "c/d" becomes
    // "/a/c/d".
    if (next[0] == '/' || current.find('/') == std::string::npos) {
      current = next;
    } else {
      current = current.substr(0, current.rfind('/') + 1) + next;
    }
  }
  return std::nullopt;
}

bool MayWrite(const std::string& path) { return Calls().access(path.c_str(), W_OK) == 0; }

bool MakeFolders(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat info {};
  if (Calls().stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (folder != path && folder != "/" && folder != "." && !MakeFolders(folder)) return false;
  // Another process may make the folder between the stat above and this call, so EEXIST counts as
  // success.
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

FolderLock::FolderLock(const std::string& folder) {
  descriptor_ = Calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) return;
  int result;
  do {
    // Waits until the current holder lets go; a signal may interrupt the wait, which then starts
    // again.
    result = flock(descriptor_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  locked_ = result == 0;
}

FolderLock::~FolderLock() {
  if (descriptor_ >= 0) Calls().close(descriptor_);  // which also releases the lock
}

void RemoveLeftovers(const std::string& path, const FolderLock& folder) {
  if (!folder.locked()) return;
  const std::string base = BaseNameOf(path);
  // closedir closes the descriptor it was given, so the listing gets a duplicate and the lock's
  // own stays open, which keeps the lock.
  const int listing = dup(folder.descriptor());
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  // The duplicate shares its read position with the lock's descriptor, so an earlier listing under
  // the same lock would have left it at the end.
  rewinddir(entries);
  while (const dirent* entry = readdir(entries)) {
    if (!IsTemporaryName(entry->d_name, base)) continue;
    // A writer's new file is a regular file; a link or a folder of such a
    // name is someone else's.
    struct stat info {};
    if (fstatat(folder.descriptor(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      (void)unlinkat(folder.descriptor(), entry->d_name, 0);
    }
  }
  closedir(entries);
}

bool Replace(const std::string& path, std::string_view bytes, const Ownership* existing,
             const FolderLock& folder) {
  static unsigned counter = 0;
  const std::string base = BaseNameOf(path);
  std::string temporary;
  int created = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && created < 0; ++attempt) {
    temporary = FolderOf(path) + "/" + TemporaryName(base, getpid(), counter++);
    // O_EXCL refuses a name already taken, even by a link, and the loop tries the next count. A
    // replacement starts at 0600, so others can't open it before the old mode is set.
    created = Calls().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           existing != nullptr ? 0600 : 0666);
    if (created < 0 && errno != EEXIST) return false;
  }
  if (created < 0) return false;
  Descriptor file(created);

  bool done = true;
  if (existing != nullptr) {
    // An owner that may not be given (a user editing another's file) is
    // let go; the mode is kept in any case, set after the owner, which
    // would clear set-id bits.
    if (existing->user != geteuid() || existing->group != getegid()) {
      [[maybe_unused]] int refused = fchown(file.get(), existing->user, existing->group);
    }
    done = Calls().fchmod(file.get(), existing->mode & 07777) == 0;
  }
  // The bytes must reach the disk before the rename, or a crash could leave the profile's name on
  // an incomplete file.
  done = done && WriteAll(file.get(), bytes) && Calls().fsync(file.get()) == 0;
  // Close comes first in the condition so that it runs even after a failure; its own failure also
  // stops the rename.
  done = file.Close() && done;
  done = done && Calls().rename(temporary.c_str(), path.c_str()) == 0;
  if (!done) {
    unlink(temporary.c_str());
    return false;
  }
  (void)Calls().fsync(folder.descriptor());
  // The rename has already taken effect, so a failed flush of the folder doesn't change the
  // answer.
  return true;
}

std::string ConfigurationFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const std::string home = HomeFolder();
  // Without a home folder the result stays empty rather than becoming "/.config" at the root.
  return home.empty() ? std::string() : home + "/.config";
}

}  // namespace ini::file
