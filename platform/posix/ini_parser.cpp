#include "platform/posix/ini_parser.h"

#include "platform/posix/ini_code_page.h"

namespace ini {
namespace {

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

}  // namespace

char32_t FoldedCharacter(std::string_view character) {
  if (character.size() == 1) {
    const auto byte = static_cast<unsigned char>(character[0]);
    if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 'a';
    if (byte < 0x80) return byte;
  }
  return code_page::ToUnicode(character);
}

bool LineScanner::Next(Line& line) {
  const std::size_t size = text_.size();
  if (at_ >= size) return false;

  std::size_t first = kNone;          // the first non-blank character
  std::size_t contentEnd = at_;       // just after the last non-blank character
  std::size_t equals = kNone;         // the first '='
  std::size_t nameEndAtEquals = 0;    // contentEnd just before it
  std::size_t close = kNone;          // the last ']'
  std::size_t nameEndAtClose = 0;     // contentEnd just before it
  std::size_t at = at_;
  while (at < size && text_[at] != '\r' && text_[at] != '\n') {
    const std::size_t length = code_page::CharacterLength(text_, at);
    if (!(length == 1 && IsBlank(text_[at]))) {
      if (first == kNone) first = at;
      if (equals == kNone && IsSingle(text_, at, length, '=')) {
        equals = at;
        nameEndAtEquals = contentEnd;
      }
      if (IsSingle(text_, at, length, ']')) {
        close = at;
        nameEndAtClose = contentEnd;
      }
      contentEnd = at + length;
    }
    at += length;
  }

  line = Line();
  line.begin = at_;
  line.end = at;
  line.next = at;
  if (at < size) {
    line.next = at + 1;
    if (text_[at] == '\r' && at + 1 < size && text_[at + 1] == '\n') line.next = at + 2;
  }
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
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool SameName(std::string_view left, std::string_view right) {
  std::size_t l = 0;
  std::size_t r = 0;
  while (l < left.size() && r < right.size()) {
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

Lookup Find(std::string_view text, std::string_view section, std::string_view entry,
            std::span<const std::size_t> inexact) {
  section = TrimBlanks(section);
  entry = TrimBlanks(entry);
  // The positions are passed in order, as the lines are.
  std::size_t nextInexact = 0;
  const auto named = [&](const Span& name, std::string_view wanted) {
    const std::string_view cut = CutAtNul(name.of(text));
    if (!SameName(cut, wanted)) return false;
    while (nextInexact < inexact.size() && inexact[nextInexact] < name.begin) ++nextInexact;
    return nextInexact == inexact.size() || inexact[nextInexact] >= name.begin + cut.size();
  };
  Lookup found;
  bool inSection = section.empty();  // the entries before the first header
  found.sectionFound = inSection;

  LineScanner scanner(text);
  Line line;
  while (scanner.Next(line)) {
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

}  // namespace ini
