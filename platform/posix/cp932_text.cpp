#include "platform/posix/cp932_text.h"

#include <langinfo.h>

#include <cerrno>

#include "platform/posix/iconv_handle.h"

namespace posix {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Converts through one iconv descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(to, from) {}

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

}  // namespace

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
}

std::optional<std::string> Convert(std::string_view text, const char* to, const char* from) {
  if (IsAscii(text)) return std::string(text);
  Converter converter(to, from);
  if (!converter.valid()) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 2);
  const char* in = text.data();
  std::size_t left = text.size();
  if (converter.Step(&in, &left, out) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> HeldAsCp932(std::string_view text, const Codeset& codeset) {
  if (IsAscii(text)) return std::string(text);
  std::optional<std::string> cp932 = Convert(text, kCp932, codeset.Name());
  if (!cp932) return std::nullopt;
  const std::optional<std::string> back = Convert(*cp932, codeset.Name(), kCp932);
  if (!back || *back != text) return std::nullopt;
  return cp932;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  Converter converter(kUtf8, kCp932);
  std::string out;
  out.reserve(cp932.size() * 2);
  if (!converter.valid()) {
    // Without a converter only ASCII can be told apart.
    for (const char c : cp932) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacementCharacter;
      }
    }
    return out;
  }
  const char* in = cp932.data();
  std::size_t left = cp932.size();
  while (converter.Step(&in, &left, out) != 0) {
    out += kReplacementCharacter;
    ++in;
    --left;
  }
  return out;
}

}  // namespace posix
