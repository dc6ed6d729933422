// The profile writer's plan: what one WritePrivateProfileString changes in a
// profile's text. Pure: the caller reads the file and writes the result.
//
// A write changes only what it must: it replaces the bytes of the entry's
// value, or adds an "entry=value" line after the last line of the section
// (and the section at the end of the text when there is none), or removes the
// entry's line with its line break; every other byte stays. Added lines end
// with the text's own line break (CR LF when it has none). Names and values
// are written in canonical code page 932 form (see ini_code_page.h), as
// Windows writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ini {

enum class WriteOutcome {
  kRefused,    // the text cannot say it (see PlanWrite); nothing changes
  kUnchanged,  // already so: the value is there, or the entry to delete is not
  kEdit,       // replace [begin, end) of the text with `replacement`
};

struct WritePlan {
  WriteOutcome outcome = WriteOutcome::kRefused;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string replacement;
};

// Plans writing `value` as `entry` of `section`, or deleting the entry when
// `value` is empty (nullopt). Names are trimmed as a read trims them.
// Refused: a line break in a name or value, and any write whose line would
// not read back as that entry (an entry name with '=', or a name and value
// that together make a section header), since Windows would write it and then
// read something else.
WritePlan PlanWrite(std::string_view text, std::string_view section, std::string_view entry,
                    std::optional<std::string_view> value,
                    std::span<const std::size_t> inexact = {});

}  // namespace ini
