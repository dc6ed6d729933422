// The command-line text on POSIX: the program's arguments joined by single
// blanks, converted from the locale's encoding to code page 932.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/text/codeset.h"

namespace posix {

// The longest command line Windows can hand a program, in bytes; the POSIX
// build accepts no more so that both builds take the same inputs.
inline constexpr std::size_t kMaxCommandLineBytes = 32767;

// The arguments after the program name, joined by single blanks.
std::string JoinArguments(const std::vector<std::string_view>& arguments);

// The command-line text of `arguments` (bytes of encoding `codeset`) in code
// page 932; nullopt when it cannot be held: bytes invalid in `codeset`, a
// character code page 932 lacks, more than kMaxCommandLineBytes bytes, or
// no converter from `codeset` on this system.
std::optional<std::string> CommandLineText(const std::vector<std::string_view>& arguments,
                                           const Codeset& codeset);

}  // namespace posix
