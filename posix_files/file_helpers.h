// Small POSIX file helpers that the INI library's file layer and the POSIX
// platform share: a descriptor closed when it goes, a write that writes
// everything, and a path's folder. Built on POSIX alone, below both; the
// close and the write go through the table of system calls (system_calls.h).
#pragma once

#include <string>
#include <string_view>

namespace posix_files {

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // Closes it now; false when the close reported an error (for a written
  // file: its bytes may not have reached the disk).
  bool Close();

 private:
  int descriptor_;
};

// Writes all of `bytes` to the descriptor, going on after an interruption;
// false on an error.
bool WriteAll(int descriptor, std::string_view bytes);

// The folder part of a path ("." when it has none, "/" for a file in the root).
std::string FolderOf(std::string_view path);

}  // namespace posix_files
