// The file layer's read: apart from the rest of file.cpp, as every run reads
// its profile and few write one (docs/performance.md).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ini/file.h"
#include "posix_files/file_helpers.h"
#include "posix_files/system_calls.h"

namespace ini::file {

using posix_files::Descriptor;
using posix_files::FolderOf;

ReadResult ReadWhole(const std::string& path, FileBytes& bytes, Ownership* ownership) {
  bytes = FileBytes();
  if (path.empty()) return ReadResult::kUnreadable;
  // Not blocking: a FIFO in the profile's place must not hang the read.
  Descriptor file(
      posix_files::Calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    // Windows tells a missing file from a missing folder, and answers them
    // differently.
    struct stat folder {};
    const bool inFolder = errno == ENOENT &&
                          posix_files::Calls().stat(FolderOf(path).c_str(), &folder) == 0 &&
                          S_ISDIR(folder.st_mode);
    return inFolder ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxProfileBytes) {
    return ReadResult::kUnreadable;
  }
  // One byte more than the file holds, so that the read that finds its end
  // needs no larger buffer (growing it would copy the whole file).
  std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t filled = 0;
  for (;;) {
    // The file may have grown since fstat; read on to its end.
    if (filled == capacity) {
      constexpr auto kLimit = static_cast<std::size_t>(kMaxProfileBytes);
      if (capacity >= kLimit) return ReadResult::kUnreadable;
      const std::size_t larger = capacity < kLimit / 2 ? capacity * 2 : kLimit;
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(grown.get(), buffer.get(), filled);
      buffer = std::move(grown);
      capacity = larger;
    }
    const ssize_t count = read(file.get(), buffer.get() + filled, capacity - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return ReadResult::kUnreadable;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.data_ = std::move(buffer);
  bytes.size_ = filled;
  if (ownership != nullptr) *ownership = {info.st_mode & 07777u, info.st_uid, info.st_gid};
  return ReadResult::kRead;
}

}  // namespace ini::file
