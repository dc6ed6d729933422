#include "ini/parser.h"

#include "ini/byte_search.h"
#include "ini/code_page.h"

namespace ini {
namespace {

using byte_search::FindBreakOrHighByte;
using byte_search::FindOpenOrHighByte;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsSingle(std::string_view text, std::size_t at, std::size_t length, char c) {
  return length == 1 && text[at] == c;
}

// The first position from `at` (a character start) up to `end` that is not a blank.
std::size_t SkipBlanks(std::string_view text, std::size_t at, std::size_t end) {
  // Blanks are single bytes and a blank never starts a pair, so the walk may
  // go byte by byte while it is on blanks.
  while (at < end && IsBlank(text[at])) ++at;
  return at;
}

constexpr char32_t FoldedAscii(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

}  // namespace

char32_t FoldedCharacter(std::string_view character) {
  if (character.size() == 1) {
    const auto byte = static_cast<unsigned char>(character[0]);
    if (byte < 0x80) return FoldedAscii(byte);
  }
  return code_page::ToUnicode(character);
}

namespace {

// Where the parts of a line are, as one walk over it finds them.
struct LineMarks {
  std::size_t first = kNone;        // the first non-blank character
  std::size_t contentEnd = 0;       // just after the last non-blank character
  std::size_t equals = kNone;       // the first '='
  std::size_t nameEndAtEquals = 0;  // contentEnd just before it
  std::size_t close = kNone;        // the last ']'
  std::size_t nameEndAtClose = 0;   // contentEnd just before it
  std::size_t end = 0;              // the line break, or the end of the text
};

// Just after the last non-blank byte before `at`, not going below `floor`.
std::size_t BackOverBlanks(std::string_view text, std::size_t at, std::size_t floor) {
  while (at > floor && IsBlank(text[at - 1])) --at;
  return at;
}

// The marks of a line of single-byte characters only, [begin, end): every
// byte is a character, so the parts are found by byte searches.
LineMarks MarkSingleByteLine(std::string_view text, std::size_t begin, std::size_t end) {
  LineMarks marks;
  marks.end = end;
  marks.contentEnd = begin;
  const std::size_t first = SkipBlanks(text, begin, end);
  if (first == end) return marks;
  marks.first = first;
  marks.contentEnd = BackOverBlanks(text, end, first);
  const std::string_view content = text.substr(first, marks.contentEnd - first);
  // Only a '[' line may be a header; the '=' matters for any other line.
  if (text[first] == '[') {
    if (const std::size_t close = content.rfind(']'); close != std::string_view::npos) {
      marks.close = first + close;
      marks.nameEndAtClose = BackOverBlanks(text, marks.close, first);
      return marks;
    }
  }
  if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
    marks.equals = first + equals;
    marks.nameEndAtEquals = BackOverBlanks(text, marks.equals, first);
  }
  return marks;
}

// The marks of the line that starts at `begin`, walked character by
// character: a lead byte takes the byte after it, a line break too.
LineMarks MarkByCharacters(std::string_view text, std::size_t begin) {
  const std::size_t size = text.size();
  LineMarks marks;
  marks.contentEnd = begin;
  std::size_t at = begin;
  while (at < size && text[at] != '\r' && text[at] != '\n') {
    const std::size_t length = code_page::CharacterLength(text, at);
    if (!(length == 1 && IsBlank(text[at]))) {
      if (marks.first == kNone) marks.first = at;
      if (marks.equals == kNone && IsSingle(text, at, length, '=')) {
        marks.equals = at;
        marks.nameEndAtEquals = marks.contentEnd;
      }
      if (IsSingle(text, at, length, ']')) {
        marks.close = at;
        marks.nameEndAtClose = marks.contentEnd;
      }
      marks.contentEnd = at + length;
    }
    at += length;
  }
  marks.end = at;
  return marks;
}

bool IsHighByte(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

// The first byte of the line after the break at `lineBreak` (the text's size
// when the text ends there).
std::size_t AfterBreak(std::string_view text, std::size_t lineBreak) {
  if (lineBreak >= text.size()) return text.size();
  if (text[lineBreak] == '\r' && lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n') {
    return lineBreak + 2;
  }
  return lineBreak + 1;
}

// Whether a name of the text (not yet cut at NUL) is plainly not `wanted`
// (a name without NUL): both start with ASCII bytes that differ beyond case.
// Most names of a profile are told apart by their first byte like this,
// before anything walks them. A NUL first byte makes the name empty, which
// no name that has a first byte is.
bool DiffersAtOnce(std::string_view name, std::string_view wanted) {
  if (name.empty() || wanted.empty()) return false;
  const auto nameByte = static_cast<unsigned char>(name[0]);
  const auto wantedByte = static_cast<unsigned char>(wanted[0]);
  return (nameByte | wantedByte) < 0x80 && FoldedAscii(nameByte) != FoldedAscii(wantedByte);
}

}  // namespace

bool LineScanner::NextSection(Line& line, std::string_view wanted) {
  const std::size_t size = text_.size();
  // The search goes on from `from`, in the line that starts at at_ or after.
  std::size_t from = at_;
  while (from < size) {
    // Up to the first '[' or byte of 0x80 or more, every byte is a character
    // and every CR or LF a line break, and no line is a header.
    const std::size_t stop = FindOpenOrHighByte(text_, from);
    if (stop == size) break;
    std::size_t lineStart = stop;
    while (lineStart > from && text_[lineStart - 1] != '\r' && text_[lineStart - 1] != '\n') {
      --lineStart;
    }
    // No break after `from`: the stop lies in at_'s line.
    if (lineStart == from) lineStart = at_;
    at_ = lineStart;
    // Only a line that may be the header asked for needs the whole scan.
    if (IsHighByte(text_[stop]) ||
        (SkipBlanks(text_, lineStart, stop) == stop && !DiffersAtOnce(NameStart(stop), wanted))) {
      if (Next(line) && line.kind == LineKind::kSection) return true;
      from = at_;
      continue;
    }
    // This '[' opens no header asked for; the search goes on after it.
    from = stop + 1;
  }
  at_ = size;
  return false;
}

// The line from the first byte after the '[' at `open` that is no blank,
// staying on the line: where the name of a header there starts.
std::string_view LineScanner::NameStart(std::size_t open) const {
  std::size_t at = open + 1;
  while (at < text_.size() && text_[at] != '\r' && text_[at] != '\n' && IsBlank(text_[at])) ++at;
  return text_.substr(at);
}

bool LineScanner::Next(Line& line) {
  const std::size_t size = text_.size();
  if (at_ >= size) return false;

  // A line starts on a character boundary. While its bytes are single-byte
  // characters, the first CR or LF is its break; after a byte of 0x80 or
  // more a lead byte may take a break into its character, so such a line is
  // walked by characters.
  const std::size_t stop = FindBreakOrHighByte(text_, at_);
  const LineMarks marks = stop < size && IsHighByte(text_[stop])
                              ? MarkByCharacters(text_, at_)
                              : MarkSingleByteLine(text_, at_, stop);
  const std::size_t first = marks.first;
  const std::size_t contentEnd = marks.contentEnd;
  const std::size_t equals = marks.equals;
  const std::size_t nameEndAtEquals = marks.nameEndAtEquals;
  const std::size_t close = marks.close;
  const std::size_t nameEndAtClose = marks.nameEndAtClose;
  const std::size_t at = marks.end;

  line = Line();
  line.begin = at_;
  line.end = at;
  line.next = AfterBreak(text_, at);
  at_ = line.next;

  if (first == kNone) {
    line.kind = LineKind::kBlank;
  } else if (text_[first] == '[' && close != kNone) {
    line.kind = LineKind::kSection;
    line.name.end = nameEndAtClose;
    line.name.begin = SkipBlanks(text_, first + 1, close);
    if (line.name.begin > line.name.end) line.name.begin = line.name.end;
  } else if (equals != kNone) {
    line.kind = LineKind::kEntry;
    line.name = {first, equals == first ? first : nameEndAtEquals};
    line.value = {SkipBlanks(text_, equals + 1, contentEnd), contentEnd};
  } else {
    line.kind = LineKind::kEntryWithoutValue;
    line.name = {first, contentEnd};
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t begin = SkipBlanks(text, 0, text.size());
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const std::size_t length = code_page::CharacterLength(text, at);
    if (!(length == 1 && IsBlank(text[at]))) end = at + length;
    at += length;
  }
  return text.substr(begin, end - begin);
}

std::string_view CutAtNul(std::string_view text) {
  // Names are short: a plain loop costs less here than a call of memchr.
  std::size_t length = 0;
  while (length < text.size() && text[length] != '\0') ++length;
  return text.substr(0, length);
}

bool SameName(std::string_view left, std::string_view right) {
  std::size_t l = 0;
  std::size_t r = 0;
  while (l < left.size() && r < right.size()) {
    // Two ASCII bytes are two single-byte characters, folded by case alone.
    const auto leftByte = static_cast<unsigned char>(left[l]);
    const auto rightByte = static_cast<unsigned char>(right[r]);
    if ((leftByte | rightByte) < 0x80) {
      if (leftByte != rightByte && FoldedAscii(leftByte) != FoldedAscii(rightByte)) return false;
      ++l;
      ++r;
      continue;
    }
    const std::size_t leftLength = code_page::CharacterLength(left, l);
    const std::size_t rightLength = code_page::CharacterLength(right, r);
    // Equal bytes are the same character; only different ones need a closer look.
    if (leftLength != rightLength || left.compare(l, leftLength, right, r, rightLength) != 0) {
      if (FoldedCharacter(left.substr(l, leftLength)) !=
          FoldedCharacter(right.substr(r, rightLength))) {
        return false;
      }
    }
    l += leftLength;
    r += rightLength;
  }
  return l == left.size() && r == right.size();
}

namespace {

// How a lookup goes over the lines outside the section asked for.
enum class Walk {
  kSkipping,   // from header to header, passing over headers plainly not named so
  kEveryLine,  // line by line, every name compared in full
};

template <Walk walk>
Lookup FindBy(std::string_view text, std::string_view section, std::string_view entry,
              std::span<const std::size_t> inexact) {
  section = TrimBlanks(section);
  entry = TrimBlanks(entry);
  // The positions are passed in order, as the lines are.
  std::size_t nextInexact = 0;
  const auto named = [&](const Span& name, std::string_view wanted) {
    if constexpr (walk == Walk::kSkipping) {
      if (DiffersAtOnce(name.of(text), wanted)) return false;
    }
    const std::string_view cut = CutAtNul(name.of(text));
    if (!SameName(cut, wanted)) return false;
    while (nextInexact < inexact.size() && inexact[nextInexact] < name.begin) ++nextInexact;
    return nextInexact == inexact.size() || inexact[nextInexact] >= name.begin + cut.size();
  };
  const auto nextLine = [&](LineScanner& scanner, Line& line, bool inSection) {
    if constexpr (walk == Walk::kSkipping) {
      // Outside the section asked for, only the headers matter.
      if (!inSection) return scanner.NextSection(line, section);
    }
    return scanner.Next(line);
  };
  Lookup found;
  bool inSection = section.empty();  // the entries before the first header
  found.sectionFound = inSection;

  LineScanner scanner(text);
  Line line;
  while (nextLine(scanner, line, inSection)) {
    if (line.kind == LineKind::kSection) {
      if (inSection) break;  // the first section of that name has ended
      if (named(line.name, section)) {
        inSection = true;
        found.sectionFound = true;
        found.insertAt = line.next;
        found.insertAfterUnendedLine = line.next == line.end;
      }
      continue;
    }
    if (!inSection || line.kind == LineKind::kBlank) continue;
    if (named(line.name, entry)) {
      found.entryFound = true;
      found.entry = line;
      break;
    }
    found.insertAt = line.next;
    found.insertAfterUnendedLine = line.next == line.end;
  }
  return found;
}

}  // namespace

Lookup Find(std::string_view text, std::string_view section, std::string_view entry,
            std::span<const std::size_t> inexact) {
  return FindBy<Walk::kSkipping>(text, section, entry, inexact);
}

Lookup FindWalkingEveryLine(std::string_view text, std::string_view section, std::string_view entry,
                            std::span<const std::size_t> inexact) {
  return FindBy<Walk::kEveryLine>(text, section, entry, inexact);
}

}  // namespace ini
