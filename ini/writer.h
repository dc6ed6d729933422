// The profile writer's plan: what one WritePrivateProfileString changes in a
// profile's text. Pure: the caller reads the file and writes the result.
//
// A write changes only what it must: it replaces the bytes of the entry's
// value, or adds an "entry=value" line after the last line of the section
// (and the section at the end of the text when there is none), or removes the
// entry's line with its line break; every other byte stays (see PlanWrite for
// the few bytes it adds or keeps so that the text reads back). Added lines end
// with the text's own line break (CR LF when it has none). Names and values
// are written in canonical code page 932 form (see code_page.h), as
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
// `value` is nullopt. Names are trimmed as a read trims them. `inexact`: the
// positions of the characters that are not the file's own
// (ProfileText::inexact), as a read is given them.
//
// Every plan is read back (read_back.h): the entry must read as written (a
// deleted one as without its line) and every other entry as before, or the
// write is refused; so is a line break in a name or value. (Windows writes an
// entry name with '=', or a name and value that make a section header, and
// then reads something else.) Where the bytes around an edit would take what
// it adds into a character, the edit takes a form that reads back:
// - after a lone lead byte at the end, a blank goes first;
// - a '?' not the file's own may be a UTF-8 sequence cut short (see
//   writer.cpp): before an added value it is written anew as '?'; a new line
//   after it when it ends the text without a line break is refused, and so
//   is an edit that leaves it among the last three bytes of the file;
// - a line that would start the file with a byte-order mark goes after a
//   blank line, and a deleted first line leaves its line break before one.
WritePlan PlanWrite(std::string_view text, std::string_view section, std::string_view entry,
                    std::optional<std::string_view> value,
                    std::span<const std::size_t> inexact = {});

}  // namespace ini
