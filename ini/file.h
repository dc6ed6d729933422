// Profile files on disk: read whole, and replaced whole without ever leaving
// a half-written file; the folder lock that keeps writers apart, and where
// the system profile lives. The only part of the library that asks the
// system (POSIX).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ini::file {

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  bool Close() {
    if (descriptor_ < 0) return true;
    const int result = close(descriptor_);
    descriptor_ = -1;
    return result == 0;
  }

 private:
  int descriptor_;
};

// A profile larger than this is not read (it is no profile).
constexpr off_t kMaxProfileBytes = off_t{1} << 30;

enum class ReadResult {
  kRead,
  kMissing,     // no such file in a folder that is there
  kUnreadable,  // anything else: no such folder, a path through a file, an
                // empty path, not a regular file, not readable, too large
};

// A file's bytes in one buffer that the read fills without clearing it first:
// a profile may be large (see docs/performance.md).
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  friend ReadResult ReadWhole(const std::string&, FileBytes&, struct stat*);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Reads the whole file into `bytes`. `status` receives the file's status when
// it is read.
ReadResult ReadWhole(const std::string& path, FileBytes& bytes, struct stat* status = nullptr);

// The file a path names after following symbolic links at its end (the
// target need not exist); nullopt for a loop of links.
std::optional<std::string> FollowLinks(const std::string& path);

// The folder part of a path ("." when it has none, "/" for a file in the root).
std::string FolderOf(std::string_view path);

// Writes all of `bytes` to the descriptor, going on after an interruption;
// false on an error.
bool WriteAll(int descriptor, std::string_view bytes);

// Whether this user may write the file itself (not only replace it).
bool MayWrite(const std::string& path);

// The system profile's path (see SystemProfilePath in profile.h); empty when
// there is no home folder.
std::string SystemProfilePath();

// Creates the folders of `path` that are missing (mode 0700, as a user's
// configuration folder is made).
bool MakeFolders(const std::string& path);

// An exclusive lock on a folder, held while this object lives. Every writer
// of a profile holds the lock of the profile's folder across its read, edit
// and rename, so two writers never lose each other's change.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool locked() const { return locked_; }
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
  bool locked_ = false;
};

// Removes the new files that writers of the file at `path` left beside it
// when they were killed before their rename: regular files named exactly as
// Replace names its new file for that file, nothing else. Only the holder of
// the folder's lock writes one, so while `folder` is held none is in use.
// Every writer calls it once it holds the lock, whether it goes on to
// replace the file or not, so that leftovers never outlive the next writer.
void RemoveLeftovers(const std::string& path, const FolderLock& folder);

// Replaces the file at `path` with `bytes`: writes a new file beside it
// ("." name "." process id "." count), flushes it to disk, renames it over
// the old one and flushes the folder. The new file keeps the mode and, where
// allowed, the owner of `existing`; without one it gets the mode a new file
// gets (0666 less the umask). On failure the old file is as it was and
// nothing is left beside it.
bool Replace(const std::string& path, std::string_view bytes, const struct stat* existing,
             const FolderLock& folder);

}  // namespace ini::file
