// Code page 932 texts at the POSIX edge: the lead-byte ranges, and the
// conversions between code page 932, the locale's encoding and UTF-8.
//
// Plain ASCII is the same bytes in all three, so it never goes through a
// converter. Code page 932 and UTF-8 convert through the program's own
// tables (cp932/unicode.h), so a UTF-8 locale needs no converter module.
// Every other encoding goes through iconv, naming "CP932" (Microsoft's code
// page 932, with its extensions and with 0x5C as the backslash).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memory/exceptions.h"
#include "platform/posix/text/codeset.h"

namespace posix {

// Raised when the system has no converter between two encodings: that is no
// answer about the text, and the run's frame reports it as a failure.
class NoConverter : public CException {};

inline constexpr const char* kCp932 = "CP932";
inline constexpr const char* kUtf8 = "UTF-8";

// The ASCII answers of the conversions are inline here: a run whose texts
// are all ASCII executes none of cp932_text.cpp (docs/performance.md).
inline bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// UTF-8 as code page 932, when code page 932 holds every character: each
// has a form of its own (no best-fit look-alike) that reads back as itself.
// nullopt for bytes that are not UTF-8 or a character that is not held.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Code page 932 as UTF-8; nullopt when a byte does not begin a character.
std::optional<std::string> Cp932ToUtf8Exactly(std::string_view cp932);

// `text` converted from encoding `from` to encoding `to`; nullopt when a byte
// sequence is not valid in `from` or a character has no form in `to`.
// ASCII is answered as it is; code page 932 and UTF-8 through the tables.
// Raises NoConverter when iconv has no converter between the two, and
// std::bad_alloc when memory ran out. Note that glibc substitutes look-alikes
// for some characters that code page 932 lacks (U+00A5 becomes 0x5C);
// callers that must refuse those check the round trip (see HeldAsCp932).
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from);

// `text` of encoding `codeset` as code page 932, when code page 932 holds
// every character of it: each converts to code page 932 and back to itself.
// Raises as Convert does.
std::optional<std::string> HeldAsCp932NotAscii(std::string_view text, const Codeset& codeset);
inline std::optional<std::string> HeldAsCp932(std::string_view text, const Codeset& codeset) {
  if (IsAscii(text)) return std::string(text);
  return HeldAsCp932NotAscii(text, codeset);
}

// Code page 932 bytes as UTF-8; each byte that does not begin a valid
// character becomes U+FFFD and the conversion goes on after it.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace posix
