// One iconv conversion descriptor, closed when it goes.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <new>

namespace posix {

class IconvHandle {
 public:
  // Raises std::bad_alloc when memory ran out while the converter was made:
  // that is no answer about the encodings.
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (!valid() && errno == ENOMEM) throw std::bad_alloc();
  }
  ~IconvHandle() {
    if (valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  // False when the system has no converter between the two encodings.
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace posix
