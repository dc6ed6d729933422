/*
 * Works out the single replacement that writes or deletes one entry in a profile's text. PlanWrite
 * brings the names into canonical form, locates the entry with Find, builds the new line and
 * parses that line again before it returns an edit. The text itself is not modified; begin and end
 * in the plan are offsets into the text as passed in, so they must be applied to that same text.
 */
#include "platform/posix/ini_writer.h"

#include "platform/posix/ini_code_page.h"
#include "platform/posix/ini_parser.h"

namespace ini {
namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// The text's first line break, or CR LF when it has none.
std::string_view LineBreakOf(std::string_view text) {
  LineScanner scanner(text);
  Line line;
  while (scanner.Next(line)) {
    // The scanner is used instead of a byte search because a CR or LF that follows a lead byte is
    // part of a character and ends no line.
    if (line.next != line.end) return text.substr(line.end, line.next - line.end);
  }
  return "\r\n";
}

// Whether `line` (without line break) reads as an entry named `name`.
bool ReadsAsEntry(std::string_view line, std::string_view name) {
  LineScanner scanner(line);
  Line parsed;
  // The size check makes sure the first parsed line is the whole text.
  return scanner.Next(parsed) && parsed.next == line.size() &&
         (parsed.kind == LineKind::kEntry || parsed.kind == LineKind::kEntryWithoutValue) &&
         SameName(CutAtNul(parsed.name.of(line)), name);
}

bool ReadsAsSection(std::string_view line, std::string_view name) {
  LineScanner scanner(line);
  Line parsed;
  return scanner.Next(parsed) && parsed.next == line.size() && parsed.kind == LineKind::kSection &&
         SameName(CutAtNul(parsed.name.of(line)), name);
}

// What goes before a line added at the end of the text: nothing after a line
// break; else a line break, and one more byte of it first when the text ends
// in a lead byte, which would take the next byte into its character.
std::string BreakBeforeLineAtEnd(std::string_view text, std::string_view lineBreak) {
  if (text.empty()) return {};
  std::size_t last = 0;
  // Walks from the start, because the last byte alone does not tell whether it is a trail byte or
  // a character of its own.
  for (std::size_t at = 0; at < text.size(); at += code_page::CharacterLength(text, at)) last = at;
  const bool single = last + 1 == text.size();
  if (single && (text[last] == '\r' || text[last] == '\n')) return {};
  std::string prefix;
  // After "a=" and a lone 0x81, with CR LF breaks, the prefix is CR CR LF: the first CR joins
  // 0x81, and the other two end the line.
  if (single && code_page::IsLeadByte(static_cast<unsigned char>(text[last]))) {
    prefix += lineBreak[0];
  }
  prefix += lineBreak;
  return prefix;
}

WritePlan Refused() { return {}; }

WritePlan Unchanged() {
  WritePlan plan;
  plan.outcome = WriteOutcome::kUnchanged;
  return plan;
}

WritePlan Edit(std::size_t begin, std::size_t end, std::string replacement) {
  WritePlan plan;
  plan.outcome = WriteOutcome::kEdit;
  plan.begin = begin;
  plan.end = end;
  plan.replacement = std::move(replacement);
  return plan;
}

}  // namespace

WritePlan PlanWrite(std::string_view text, std::string_view section, std::string_view entry,
                    std::optional<std::string_view> value,
                    std::span<const std::size_t> inexact) {
  const std::string sectionName = code_page::Canonical(TrimBlanks(section));
  const std::string entryName = code_page::Canonical(TrimBlanks(entry));
  if (HasLineBreak(sectionName) || HasLineBreak(entryName)) return Refused();
  const Lookup found = Find(text, sectionName, entryName, inexact);

  if (!value) {
    if (!found.entryFound) return Unchanged();
    // Ends at `next`, not `end`, so the line break goes with the line.
    return Edit(found.entry.begin, found.entry.next, {});
  }

  const std::string newValue = code_page::Canonical(*value);
  if (HasLineBreak(newValue)) return Refused();

  if (found.entryFound) {
    const Line& line = found.entry;
    std::size_t begin = line.value.begin;
    std::size_t end = line.value.end;
    std::string replacement = newValue;
    // A bare "key" has no value to replace, so "=1" is inserted right after the name and gives
    // "key=1".
    if (line.kind == LineKind::kEntryWithoutValue) {
      begin = end = line.name.end;
      replacement.insert(0, 1, '=');
    } else if (line.value.of(text) == newValue) {
      return Unchanged();
    }
    // The whole line is rebuilt because a value can change how it parses: with "[a=1", writing
    // "1]" gives "[a=1]", a section header, and is refused.
    const std::string changedLine = std::string(text.substr(line.begin, begin - line.begin)) +
                                    replacement +
                                    std::string(text.substr(end, line.end - end));
    if (!ReadsAsEntry(changedLine, entryName)) return Refused();
    return Edit(begin, end, std::move(replacement));
  }

  const std::string entryLine = entryName + "=" + newValue;
  // An entry name "a=b" with value "1" gives "a=b=1", which reads as entry "a" and is refused.
  if (!ReadsAsEntry(entryLine, entryName)) return Refused();
  const std::string_view lineBreak = LineBreakOf(text);

  if (found.sectionFound) {
    std::string added;
    // The flag is set only for a line that runs to the end of the text, so insertAt is then the
    // end that the helper examines.
    if (found.insertAfterUnendedLine) added = BreakBeforeLineAtEnd(text, lineBreak);
    added += entryLine;
    added += lineBreak;
    return Edit(found.insertAt, found.insertAt, std::move(added));
  }

  const std::string header = "[" + sectionName + "]";
  if (!ReadsAsSection(header, sectionName)) return Refused();
  std::string added = BreakBeforeLineAtEnd(text, lineBreak);
  added += header;
  added += lineBreak;
  added += entryLine;
  added += lineBreak;
  return Edit(text.size(), text.size(), std::move(added));
}

}  // namespace ini
