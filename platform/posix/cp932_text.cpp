#include "platform/posix/cp932_text.h"

#include <strings.h>

#include <cerrno>

#include "cp932/cp932.h"
#include "cp932/unicode.h"
#include "platform/posix/text/iconv_handle.h"

namespace posix {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Decodes the UTF-8 character at `at` strictly: no overlong form, no
// surrogate, nothing above U+10FFFF. Answers false when none begins there.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& character) {
  const auto first = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t least = 0;
  if (first < 0x80) {
    character = first;
    ++at;
    return true;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    least = 0x80;
    character = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    least = 0x800;
    character = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    least = 0x10000;
    character = first & 0x07;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    character = character << 6 | (next & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return false;
  }
  at += length;
  return true;
}

// The character of the code page 932 character at `at`, when one begins
// there: an assigned pair, or a single byte that iconv and the tables agree
// on (ASCII and the half-width katakana).
bool DecodeCp932(std::string_view cp932, std::size_t& at, char32_t& character) {
  const auto byte = static_cast<unsigned char>(cp932[at]);
  if (cp932::CharacterLength(cp932, at) == 2) {
    const auto trail = static_cast<unsigned char>(cp932[at + 1]);
    character = cp932::PairToUnicode(byte, trail);
    // An unassigned pair: the lead byte alone does not decode.
    if (character == cp932::kDefaultCharacter && !(byte == 0x81 && trail == 0x45)) return false;
    at += 2;
    return true;
  }
  if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) {
    character = cp932::ByteToUnicode(byte);
    ++at;
    return true;
  }
  return false;
}

bool IsUtf8Name(const char* name) {
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

bool IsCp932Name(const char* name) { return strcasecmp(name, kCp932) == 0; }

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t character = 0;
    if (!DecodeUtf8(utf8, at, character)) return std::nullopt;
    const cp932::Form form = cp932::FromUnicode(character, cp932::Substitutes::kNone);
    if (form == cp932::kNoForm) return std::nullopt;
    const std::size_t start = out.size();
    cp932::AppendForm(form, out);
    // Held only when the form reads back as the same character.
    std::size_t back = start;
    char32_t again = 0;
    if (!DecodeCp932(out, back, again) || again != character || back != out.size()) {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> Cp932ToUtf8Exactly(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  std::string out;
  out.reserve(cp932.size() * 2);
  for (std::size_t at = 0; at < cp932.size();) {
    char32_t character = 0;
    if (!DecodeCp932(cp932, at, character)) return std::nullopt;
    cp932::AppendUtf8(character, out);
  }
  return out;
}

std::optional<std::string> Convert(std::string_view text, const char* to, const char* from) {
  if (IsAscii(text)) return std::string(text);
  if (IsCp932Name(to) && IsUtf8Name(from)) return Utf8ToCp932(text);
  if (IsUtf8Name(to) && IsCp932Name(from)) return Cp932ToUtf8Exactly(text);
  IconvConverter converter(to, from);
  if (!converter.valid()) throw NoConverter();
  std::string out;
  out.reserve(text.size() * 2);
  const char* in = text.data();
  std::size_t left = text.size();
  if (converter.Step(&in, &left, out) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> HeldAsCp932NotAscii(std::string_view text, const Codeset& codeset) {
  if (codeset.IsUtf8()) return Utf8ToCp932(text);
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
    char32_t character = 0;
    if (DecodeCp932(cp932, at, character)) {
      cp932::AppendUtf8(character, out);
    } else {
      ++at;
      out += kReplacementCharacter;
    }
  }
  return out;
}

}  // namespace posix
