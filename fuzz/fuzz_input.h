// Shared pieces of the fuzz targets: the scripted platform (fixed code page
// 932 lead bytes) and a bound that turns a walk that never ends into a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/text.h"

// A Text holding the fuzzer's bytes up to the first NUL, as every text the
// program receives is NUL-terminated.
inline Text TextOf(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  return Text(bytes.c_str());
}

// The bytes of `rest` up to its first NUL, which `rest` then starts after (an
// input of the profile targets: section, entry and value, each ending at a
// NUL as the texts a program passes do, then the file).
inline std::string_view NextPart(std::string_view& rest) {
  const std::size_t nul = rest.find('\0');
  const std::string_view part = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return part;
}

// The input of the profile targets: a byte of their own (data[0], which
// `size` must include), then section, entry and value, then the file's bytes.
struct ProfileInput {
  ProfileInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    section = NextPart(rest);
    entry = NextPart(rest);
    value = NextPart(rest);
    file = rest;
  }
  std::string section;
  std::string entry;
  std::string value;
  std::string_view file;  // into the fuzzer's bytes
};

// Aborts when a walk takes more steps than its text has bytes (plus slack):
// a loop the fuzzer should report.
class StepBound {
 public:
  explicit StepBound(std::int64_t length) : left_(length + 4) {}
  void Step() {
    if (--left_ < 0) std::abort();
  }

 private:
  std::int64_t left_;
};
