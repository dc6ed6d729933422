#include "ini/writer.h"

#include <vector>

#include "cp932/cp932.h"
#include "ini/code_page.h"
#include "ini/encoding.h"
#include "ini/parser.h"
#include "ini/read_back.h"

namespace ini {
namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// The text's first line break, or CR LF when it has none.
std::string_view LineBreakOf(std::string_view text) {
  LineScanner scanner(text);
  Line line;
  while (scanner.Next(line)) {
    if (line.next != line.end) return text.substr(line.end, line.next - line.end);
  }
  return "\r\n";
}

// Where the last character of `text` starts, walking from `from` (a
// character start before it).
std::size_t LastCharacter(std::string_view text, std::size_t from) {
  std::size_t last = from;
  for (std::size_t at = from; at < text.size(); at += code_page::CharacterLength(text, at)) {
    last = at;
  }
  return last;
}

// Whether the text ends in a lead byte standing alone (its last character
// starting at `last`), which takes the next byte added into its character.
bool EndsInLoneLeadByte(std::string_view text, std::size_t last) {
  return last + 1 == text.size() && cp932::IsLeadByte(static_cast<unsigned char>(text[last]));
}

// What goes before a line added at the end of the text: nothing after a line
// break; else a line break, and one more byte of it first when the text ends
// in a lead byte, which takes that byte into its character.
std::string BreakBeforeLineAtEnd(std::string_view text, std::string_view lineBreak) {
  if (text.empty()) return {};
  const std::size_t last = LastCharacter(text, 0);
  if (last + 1 == text.size() && (text[last] == '\r' || text[last] == '\n')) return {};
  std::string prefix;
  if (EndsInLoneLeadByte(text, last)) prefix += lineBreak[0];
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

// Whether the text ends in a '?' that is not the file's own character. It may
// be a UTF-8 sequence cut off by the end of the file (it reads as '?'), which
// takes the bytes after it into itself: the rest of the file, and whatever is
// added after it, which would give the bytes it took back to its line.
bool EndsInInexactQuestionMark(std::string_view text, std::span<const std::size_t> inexact) {
  return !text.empty() && text.back() == '?' && !inexact.empty() &&
         inexact.back() == text.size() - 1;
}

// The bytes a UTF-8 sequence needs after its first byte, at most.
constexpr std::size_t kSequenceBytesAfterLead = 3;

// Whether an edit would leave a '?' not the file's own (one before the edit)
// so near the end of the changed text that, were it a UTF-8 sequence cut
// short, the end of the file would now cut it off, and it would take in the
// bytes after it. Each character of the text stands for at least as many
// bytes of a UTF-8 file as it has, so kSequenceBytesAfterLead bytes of text
// after it are enough.
bool LeavesSequenceCutOff(std::string_view text, std::span<const std::size_t> inexact,
                          const WritePlan& plan, std::size_t changedSize) {
  for (auto at = inexact.rbegin(); at != inexact.rend(); ++at) {
    if (*at + kSequenceBytesAfterLead < changedSize) break;
    if (*at < plan.begin && text[*at] == '?') return true;
  }
  return false;
}

// The edit that gives an entry line without "=" its value: "=" and the value
// after the name. Where the name ends the text, its last character could
// take what is added into itself:
// - a lone lead byte would take the "=": it takes a blank first, and stays
//   the same character;
// - a '?' that may be a sequence cut off (see above) is written anew as the
//   '?' it reads as. It lies after a NUL in the name, where no read looks:
//   a name with it is no name asked for.
WritePlan ValueForLineWithout(std::string_view text, std::span<const std::size_t> inexact,
                              const Line& line, std::string_view value) {
  std::size_t begin = line.name.end;
  std::string added;
  if (line.name.end == text.size()) {
    if (EndsInLoneLeadByte(text, LastCharacter(text, line.begin))) {
      added += ' ';
    } else if (EndsInInexactQuestionMark(text, inexact)) {
      begin = text.size() - 1;
      added += '?';
    }
  }
  added += '=';
  added += value;
  return Edit(begin, line.name.end, std::move(added));
}

// The edit that makes the text `section`'s `entry` = `value`, or deletes it,
// before the check that it reads back so.
WritePlan PlanEdit(std::string_view text, std::span<const std::size_t> inexact,
                   const std::string& section, const std::string& entry,
                   const std::optional<std::string>& value, const Lookup& found) {
  if (!value) {
    if (!found.entryFound) return Unchanged();
    // The first line of the text goes with its line break unless the next
    // line would then start the file with a byte-order mark.
    const Line& line = found.entry;
    const bool keepBreak = line.begin == 0 && StartsWithByteOrderMark(text.substr(line.next));
    return Edit(line.begin, keepBreak ? line.end : line.next, {});
  }

  if (found.entryFound) {
    const Line& line = found.entry;
    if (line.kind == LineKind::kEntryWithoutValue) {
      return ValueForLineWithout(text, inexact, line, *value);
    }
    if (line.value.of(text) == *value) return Unchanged();
    return Edit(line.value.begin, line.value.end, *value);
  }

  // New lines: after the text's last line when it has no line break.
  const bool afterLastLine = found.sectionFound ? found.insertAfterUnendedLine : !text.empty();
  if (afterLastLine && EndsInInexactQuestionMark(text, inexact)) return Refused();
  const std::string_view lineBreak = LineBreakOf(text);
  std::string added;
  if (afterLastLine) added = BreakBeforeLineAtEnd(text, lineBreak);
  const std::string entryLine = entry + "=" + *value;
  if (found.sectionFound) {
    // A line added at the start must not start the file with a byte-order mark.
    if (found.insertAt == 0 && StartsWithByteOrderMark(entryLine)) added += lineBreak;
    added += entryLine;
    added += lineBreak;
    return Edit(found.insertAt, found.insertAt, std::move(added));
  }
  added += "[" + section + "]";
  added += lineBreak;
  added += entryLine;
  added += lineBreak;
  return Edit(text.size(), text.size(), std::move(added));
}

// Where the inexact characters stand in the text with `plan` carried out
// (the edit adds none: what the writer adds is code page 932 text).
std::vector<std::size_t> InexactAfter(std::span<const std::size_t> inexact, const WritePlan& plan) {
  std::vector<std::size_t> after;
  after.reserve(inexact.size());
  for (const std::size_t at : inexact) {
    if (at < plan.begin) {
      after.push_back(at);
    } else if (at >= plan.end) {
      after.push_back(at - (plan.end - plan.begin) + plan.replacement.size());
    }
  }
  return after;
}

}  // namespace

WritePlan PlanWrite(std::string_view text, std::string_view section, std::string_view entry,
                    std::optional<std::string_view> value, std::span<const std::size_t> inexact) {
  const std::string sectionName = code_page::Canonical(TrimBlanks(section));
  const std::string entryName = code_page::Canonical(TrimBlanks(entry));
  if (HasLineBreak(sectionName) || HasLineBreak(entryName)) return Refused();
  std::optional<std::string> newValue;
  if (value) {
    newValue = code_page::Canonical(*value);
    if (HasLineBreak(*newValue)) return Refused();
  }

  const Lookup found = Find(text, sectionName, entryName, inexact);
  WritePlan plan = PlanEdit(text, inexact, sectionName, entryName, newValue, found);
  if (plan.outcome != WriteOutcome::kEdit) return plan;

  std::string changed(text.substr(0, plan.begin));
  changed += plan.replacement;
  changed += text.substr(plan.end);
  if (LeavesSequenceCutOff(text, inexact, plan, changed.size())) return Refused();
  const std::vector<std::size_t> inexactAfter = InexactAfter(inexact, plan);
  if (!ReadsAsWritten({text, inexact}, {changed, inexactAfter}, sectionName, entryName, newValue)) {
    return Refused();
  }
  return plan;
}

}  // namespace ini
