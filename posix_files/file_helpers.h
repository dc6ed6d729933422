// Small POSIX file helpers that the INI library's file layer and the POSIX
// platform share: a descriptor closed when it goes, a write that writes
// everything, and a path's folder. Built on POSIX alone, below both; the
// close and the write go through the table of system calls (system_calls.h).
#pragma once

#include <string>
#include <string_view>

namespace posix_files {

// Closes a descriptor when it goes, unless it was given away.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // Closes it now; false when the close reported an error (for a written
  // file: its bytes may not have reached the disk).
  bool Close();
  // Closes the one held and holds `descriptor` from now on.
  void Reset(int descriptor) {
    Close();
    descriptor_ = descriptor;
  }
  // Gives the descriptor away: the caller's to close.
  int Release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

 private:
  int descriptor_;
};

// Writes all of `bytes` to the descriptor, going on after an interruption;
// false on an error.
bool WriteAll(int descriptor, std::string_view bytes);

// The folder part of a path ("." when it has none, "/" for a file in the root).
std::string FolderOf(std::string_view path);

}  // namespace posix_files
