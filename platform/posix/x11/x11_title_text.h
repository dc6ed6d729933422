// Window titles in the encodings the window search reads itself.
#pragma once

#include <cstddef>
#include <string>

namespace desktop {

// A STRING title (Latin-1) in UTF-8.
std::string Latin1ToUtf8(const unsigned char* text, std::size_t size);

// A title of printable Latin-1 (STRING) or printable ASCII (UTF8_STRING)
// reads the same in every locale: no converter is needed for it.
bool PlainText(const std::string& bytes, bool latin1);

}  // namespace desktop
