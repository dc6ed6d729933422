// Texts of boxes written to a terminal: control characters are shown, never
// sent, so that a command line cannot drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

// `utf8` with each C0 control but line feed and tab in caret notation (ESC
// as "^["), DEL as "^?" and each C1 control as "<U+0085>"; every other byte
// as it is.
std::string TerminalText(std::string_view utf8);
