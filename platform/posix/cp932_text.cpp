#include "platform/posix/cp932_text.h"

#include <langinfo.h>

#include <cerrno>

#include "cp932/cp932.h"
#include "cp932/unicode.h"
#include "platform/posix/iconv_handle.h"

namespace posix {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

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

// The program's own tables, not iconv: a converter that could not be loaded
// (for lack of memory among other reasons) must not turn texts into
// replacement characters.
std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  std::string out;
  out.reserve(cp932.size() * 2);
  for (std::size_t at = 0; at < cp932.size();) {
    const auto byte = static_cast<unsigned char>(cp932[at]);
    bool decoded = false;
    char32_t character = 0;
    std::size_t length = 1;
    if (cp932::CharacterLength(cp932, at) == 2) {
      const auto trail = static_cast<unsigned char>(cp932[at + 1]);
      character = cp932::PairToUnicode(byte, trail);
      // An unassigned pair: the lead byte alone does not decode.
      decoded = character != cp932::kDefaultCharacter || (byte == 0x81 && trail == 0x45);
      if (decoded) length = 2;
    } else if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) {
      character = cp932::ByteToUnicode(byte);
      decoded = true;
    }
    at += length;
    if (decoded) {
      AppendUtf8(character, out);
    } else {
      out += kReplacementCharacter;
    }
  }
  return out;
}

}  // namespace posix
