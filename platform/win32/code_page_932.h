// Conversions between code page 932, the program's own texts, and the UTF-16
// and UTF-8 of the system. Code page 932 is always named, never the system's
// ANSI code page, so that the program behaves the same on a Windows whose own
// code page is another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cp932 {

constexpr unsigned kCodePage = 932;

// True when `byte` begins a double-byte character of code page 932.
bool IsLeadByte(unsigned char byte);

// Code page 932 bytes as UTF-16.
std::wstring ToWide(std::string_view text);

// UTF-16 as code page 932, a character that 932 lacks replaced as the
// system's own narrow functions replace it. For texts read from the system
// (profile values), which the narrow functions would have handed over so.
std::string FromWide(std::wstring_view text);

// UTF-16 as code page 932 only when every character is held exactly: it
// converts without a best-fit substitute or a default character and back to
// itself (U+00A5 is refused, not made a backslash). nullopt otherwise.
std::optional<std::string> FromWideExactly(std::wstring_view text);

// Code page 932 bytes as UTF-8; each byte that does not begin a character
// that decodes becomes U+FFFD.
std::string ToUtf8(std::string_view text);

// UTF-8 and UTF-16, for the environment and file names of the automation
// layer. Invalid input becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The longest prefix of `text` of at most `limit` bytes that does not end
// inside a double-byte character.
std::size_t CharacterBoundary(std::string_view text, std::size_t limit);

}  // namespace cp932
