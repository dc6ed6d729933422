// The command-line text of the Windows program: what follows the program
// name on the process command line, as a Windows program's start-up code
// hands it to WinMain, held as a code page 932 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace command_line {

// The most bytes of code page 932 text a command line holds (that of a
// Windows command line).
constexpr std::size_t kMaxBytes = 32767;

// The text after the program name: the name ends at the first blank or
// control character outside double quotes (a quote switches quoting on and
// off and belongs to the name), and the blanks and control characters after
// it are skipped. The rest is answered unchanged.
std::wstring_view AfterProgramName(std::wstring_view commandLine);

// `text` as code page 932 when every character is held exactly and it is no
// longer than kMaxBytes; nullopt otherwise.
std::optional<std::string> ToCodePage932(std::wstring_view text);

}  // namespace command_line
