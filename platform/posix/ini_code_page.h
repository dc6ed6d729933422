// Code page 932 characters as Windows' profile functions see them.
//
// Windows reads a profile by converting it to UTF-16 first, and names and
// values pass through the same conversion. So what counts is the character
// each byte sequence becomes, not the bytes:
// - a lead byte takes the byte after it, whatever that byte is, unless it is
//   NUL or the end of the text; the two are one character even when code page
//   932 assigns nothing to them (a trail byte equal to '=', ']' or a line break
//   belongs to the character, not to the line's structure);
// - such an unassigned pair, and a lead byte standing alone, become U+30FB,
//   which code page 932 writes 0x81 0x45;
// - some characters have two or three byte forms (the NEC and IBM extension
//   rows); they are one character, and converting back gives one preferred form.
// The mapping is glibc's "CP932", which agrees with Windows' code page 932 on
// every pair; it is built on first use, so ASCII texts never need it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ini::code_page {

constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Bytes of the character that starts at `text[at]`: 2 for a lead byte with a
// byte other than NUL after it, else 1.
inline std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
                 text[at + 1] != '\0'
             ? 2
             : 1;
}

// The Unicode character a code page 932 character of 1 or 2 bytes becomes.
char32_t ToUnicode(std::string_view character);

// Appends the code page 932 form that converting the character to Unicode and
// back gives: 0x81 0x45 for an unassigned pair or a lone lead byte, the
// preferred form of a character written in two ways, else the bytes as they are.
void AppendCanonical(std::string_view character, std::string& out);

// The whole text, character by character, in canonical form (see above).
std::string Canonical(std::string_view text);

// Appends the code page 932 form of a Unicode character as Windows converts
// it: its own form, else a look-alike where Windows has one, else '?'. True
// when the form is the character's own, so that it converts back to it.
bool AppendFromUnicode(char32_t character, std::string& out);

}  // namespace ini::code_page
