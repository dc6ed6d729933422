// iconv conversion descriptors: one closed when it goes, and a converter
// over one.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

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

// Converts through one iconv descriptor.
class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from) : handle_(to, from) {}

  bool valid() const { return handle_.valid(); }

  // Converts as much of [*in, *in + *left) as it can, appending to `out`.
  // Answers 0 when everything was converted, else the errno of the stop
  // (EILSEQ: an invalid or unconvertible sequence; EINVAL: one cut short at
  // the end); *in and *left then point at the sequence that stopped it.
  int Step(const char** in, std::size_t* left, std::string& out) {
    char chunk[256];
    while (*left > 0) {
      char* outPointer = chunk;
      std::size_t outLeft = sizeof chunk;
      const std::size_t result =
          iconv(handle_.get(), const_cast<char**>(in), left, &outPointer, &outLeft);
      out.append(chunk, static_cast<std::size_t>(outPointer - chunk));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
    }
    // Flush any shift state the target encoding keeps.
    char* outPointer = chunk;
    std::size_t outLeft = sizeof chunk;
    iconv(handle_.get(), nullptr, nullptr, &outPointer, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPointer - chunk));
    return 0;
  }

 private:
  IconvHandle handle_;
};

}  // namespace posix
