// Window titles read in the encodings a title can have on X: STRING
// (Latin-1), UTF8_STRING, and COMPOUND_TEXT, the ISO 2022 form Xlib writes
// a title in when a program names its window in its locale's encoding.
//
// Compound text is read as far as a title can hold characters of code page
// 932, which is all that the search compares: ASCII and the right half of
// Latin-1, JIS X 0201 (Roman and katakana) and JIS X 0208 (whose every
// character has the code page 932 form computed from its row and cell). A
// character of any other set, or bytes that break the form, read as U+FFFD,
// which no title of the program's holds.
#pragma once

#include <string>
#include <string_view>

namespace x11 {

enum class TitleEncoding { latin1, utf8, compoundText };

// The title in UTF-8.
std::string TitleToUtf8(TitleEncoding encoding, std::string_view bytes);

}  // namespace x11
