// The profile parser: code page 932 bytes in, lines and lookups out, as
// Windows' profile functions read them. Pure: no files, no allocation.
//
// What Windows does, and so what this does:
// - A line ends at CR, LF or CR LF; the text is walked by characters (see
//   code_page.h), so a lead byte before a line break takes the break
//   into its character and the line goes on.
// - Blanks are space, tab, vertical tab, form feed and Ctrl-Z (0x1A); each
//   line is trimmed of them at both ends.
// - A line whose first character is '[' and that has a ']' after it is a
//   section header; the name is what lies between the '[' and the LAST ']',
//   trimmed; anything after that ']' is ignored. A '[' line without ']' is an
//   entry line like any other.
// - Any other non-blank line is an entry: the name is what comes before the
//   first '=', trimmed, and the value what follows it, trimmed. A line without
//   '=' is an entry without value (a read finds it and answers the default).
//   There are no comment lines: ";x=1" is the entry ";x".
// - A name or value ends at its first NUL byte.
// - Entries before the first header belong to a section named "", which is
//   always the first section: a later "[]" is never reached.
// - Of sections with the same name only the first counts, and of entries with
//   the same name in it only the first.
// - Names compare as characters, ignoring the case of ASCII letters only; two
//   byte forms of one character (see code_page.h) are the same character.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ini {

// Space, tab, vertical tab, form feed, CR, LF and Ctrl-Z.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1A';
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
};

enum class LineKind { kBlank, kSection, kEntry, kEntryWithoutValue };

struct Line {
  LineKind kind = LineKind::kBlank;
  std::size_t begin = 0;  // the line's first byte
  std::size_t end = 0;    // just before its line break
  std::size_t next = 0;   // the next line's first byte (== end: no line break, the text ends)
  Span name;              // the section's or entry's name, trimmed; not yet cut at NUL
  Span value;             // an entry's value, trimmed; not yet cut at NUL
};

// The lines of a text, one at a time, in one pass.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}
  // The next line; false at the end of the text.
  bool Next(Line& line);
  // The next section header that may be named `wanted` (trimmed, without
  // NUL), passing over the lines before it; false at the end of the text. A
  // header whose name plainly differs is passed over too: its first byte and
  // `wanted`'s are ASCII and differ beyond case.
  bool NextSection(Line& line, std::string_view wanted);

 private:
  std::string_view NameStart(std::size_t open) const;

  std::string_view text_;
  std::size_t at_ = 0;
};

// `text` without the blanks at its ends.
std::string_view TrimBlanks(std::string_view text);

// `text` up to its first NUL byte.
std::string_view CutAtNul(std::string_view text);

// What a character (1 or 2 bytes) is as a name compares it: ASCII letters in
// lower case, other characters as Unicode. Two names are the same name when
// their characters are the same, one by one.
char32_t FoldedCharacter(std::string_view character);

// Whether two names are the same name (ASCII case ignored; see above).
bool SameName(std::string_view left, std::string_view right);

// Where an entry is, or would go.
struct Lookup {
  bool sectionFound = false;
  // Where a new entry of the section goes: after its last non-blank line, or
  // after its header (the start of the text for the section "").
  std::size_t insertAt = 0;
  // The line before `insertAt` ends the text without a line break.
  bool insertAfterUnendedLine = false;
  bool entryFound = false;
  Line entry;  // the entry's line, when found
};

// Finds `entry` of `section` (both trimmed here) in one pass that stops at the
// entry or at the end of the first section of that name. A name of the text
// with a character at one of the `inexact` positions (increasing) is no name
// asked for (see encoding.h).
Lookup Find(std::string_view text, std::string_view section, std::string_view entry,
            std::span<const std::size_t> inexact = {});

// The same lookup walking every line and comparing every name in full, as
// slow as it is plain: what Find's shortcuts are checked against.
Lookup FindWalkingEveryLine(std::string_view text, std::string_view section, std::string_view entry,
                            std::span<const std::size_t> inexact = {});

}  // namespace ini
