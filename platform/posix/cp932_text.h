// Code page 932 texts at the POSIX edge: the lead-byte ranges, and the
// conversions between code page 932, the locale's encoding and UTF-8.
//
// Plain ASCII is the same bytes in all three, so it never goes through a
// converter. Everything else goes through iconv, naming "CP932" (Microsoft's
// code page 932, with its extensions and with 0x5C as the backslash).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/codeset.h"

namespace posix {

inline constexpr const char* kCp932 = "CP932";
inline constexpr const char* kUtf8 = "UTF-8";

bool IsAscii(std::string_view text);

// The encoding of the locale set with setlocale (nl_langinfo(CODESET)).
std::string LocaleCodeset();

// `text` converted from encoding `from` to encoding `to`; nullopt when a byte
// sequence is not valid in `from` or a character has no form in `to`.
// ASCII is answered as it is. Note that glibc substitutes look-alikes for some
// characters that code page 932 lacks (U+00A5 becomes 0x5C); callers that must
// refuse those check the round trip (see HeldAsCp932).
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from);

// `text` of encoding `codeset` as code page 932, when code page 932 holds
// every character of it: each converts to code page 932 and back to itself.
std::optional<std::string> HeldAsCp932(std::string_view text, const Codeset& codeset);

// Code page 932 bytes as UTF-8; each byte that does not begin a valid
// character becomes U+FFFD and the conversion goes on after it.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace posix
