// Code page 932 characters as Windows' profile functions see them.
//
// Windows converts a profile to UTF-16 before it reads it, and names and
// values pass through the same conversion (cp932/unicode.h). So what counts
// is the character each byte sequence becomes, not the bytes:
// - a lead byte takes the byte after it, whatever it is, unless that is NUL
//   or the end of the text: a trail byte equal to '=', ']' or a line break
//   belongs to the character, not to the line's structure;
// - an unassigned pair and a lone lead byte become U+30FB (0x81 0x45);
// - a character with two or three forms (the NEC and IBM extension rows) is
//   one character, and converting back gives its preferred form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cp932/cp932.h"

namespace ini::code_page {

// Bytes of the character that starts at `text[at]`: as
// cp932::CharacterLength, save that a lead byte before NUL stands alone.
inline std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return cp932::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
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
