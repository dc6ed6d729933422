// Profile files on disk: read whole, and replaced whole without ever leaving
// a half-written file; the folder lock that keeps writers apart, and the
// user's configuration folder. The only part of the library that asks the
// system (POSIX, in file.cpp and file_read.cpp; this header names no system
// header); the calls that posix_files::Calls() holds go through it, so that
// a test can make them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ini::file {

// A profile larger than this is not read (it is no profile).
constexpr std::int64_t kMaxProfileBytes = std::int64_t{1} << 30;

// What a replacement keeps of the file it replaces.
struct Ownership {
  std::uint32_t mode = 0;  // the permission bits, set-id and sticky bits
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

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
  friend ReadResult ReadWhole(const std::string&, FileBytes&, Ownership*);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Reads the whole file into `bytes`. `ownership` receives the file's mode and
// owner when it is read.
ReadResult ReadWhole(const std::string& path, FileBytes& bytes, Ownership* ownership = nullptr);

// The file a path names after following symbolic links at its end (the
// target need not exist); nullopt for a loop of links.
std::optional<std::string> FollowLinks(const std::string& path);

// Whether this user may write the file itself (not only replace it).
bool MayWrite(const std::string& path);

// The user's configuration folder: $XDG_CONFIG_HOME when that variable holds
// an absolute path, else $HOME/.config (the home folder from the user
// database when HOME is unset); empty when there is no home folder.
std::string ConfigurationFolder();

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
bool Replace(const std::string& path, std::string_view bytes, const Ownership* existing,
             const FolderLock& folder);

}  // namespace ini::file
