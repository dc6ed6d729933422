// The parameters of a started program, split as a Windows program's start-up
// code splits its command line (the rules of Microsoft's C run-time library
// since Visual C++ 2008, which CommandLineToArgvW shares for everything after
// the program name):
//   - arguments are separated by blanks and tabs;
//   - a double quote opens or closes a quoted stretch, which may hold blanks,
//     and is removed; inside one, two double quotes give one literal quote;
//   - 2n backslashes before a double quote give n backslashes, and the quote
//     opens or closes; 2n+1 give n backslashes and a literal quote;
//   - backslashes anywhere else are literal.
// The text is code page 932: a double-byte character is copied whole, so its
// second byte is never taken for a backslash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace posix {

std::vector<std::string> SplitWindowsArguments(std::string_view parameters);

}  // namespace posix
