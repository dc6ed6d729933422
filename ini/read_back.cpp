#include "ini/read_back.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ini/code_page.h"
#include "ini/parser.h"
#include "ini/value.h"

namespace ini {
namespace {

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// What a read of one entry finds: a value, or a line without one (read as
// the default, as an absent entry is, but a later entry of that name stays
// out of reach).
struct Reading {
  bool hasValue = false;
  std::string_view value;  // cut at NUL
};

// A name as names compare (see SameName): one folded character after another.
std::u32string NameKey(std::string_view name) {
  std::u32string key;
  key.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = code_page::CharacterLength(name, at);
    key += FoldedCharacter(name.substr(at, length));
    at += length;
  }
  return key;
}

// Names are cut at NUL, so no name holds U+0000 and it can part the two.
std::u32string EntryKey(const std::u32string& section, std::string_view entry) {
  std::u32string key = section;
  key += U'\0';
  key += NameKey(entry);
  return key;
}

using Readings = std::unordered_map<std::u32string, Reading>;

// Every entry a read can reach, by section and entry name, as Find reaches
// it: the entries before the first header are the section "", only the
// first section of a name counts and the first entry of a name in it, and a
// name with an inexact character is no name asked for. The line starting at
// `skippedLine` is left out.
Readings ReadAll(ReadableProfile profile, std::size_t skippedLine) {
  const std::string_view text = profile.text;
  std::size_t nextInexact = 0;
  const auto reachable = [&](const Span& name, std::string_view cut) {
    while (nextInexact < profile.inexact.size() && profile.inexact[nextInexact] < name.begin) {
      ++nextInexact;
    }
    return nextInexact == profile.inexact.size() ||
           profile.inexact[nextInexact] >= name.begin + cut.size();
  };

  Readings readings;
  std::unordered_set<std::u32string> sections = {std::u32string()};
  std::u32string section;
  bool reading = true;  // in the first section of its name
  LineScanner scanner(text);
  Line line;
  while (scanner.Next(line)) {
    if (line.kind == LineKind::kBlank) continue;
    const std::string_view name = CutAtNul(line.name.of(text));
    if (line.kind == LineKind::kSection) {
      reading = false;
      if (!reachable(line.name, name)) continue;
      std::u32string key = NameKey(name);
      if (sections.insert(key).second) {
        section = std::move(key);
        reading = true;
      }
      continue;
    }
    if (!reading || line.begin == skippedLine || !reachable(line.name, name)) continue;
    Reading found;
    if (line.kind == LineKind::kEntry) {
      found.hasValue = true;
      found.value = CutAtNul(line.value.of(text));
    }
    readings.try_emplace(EntryKey(section, name), found);
  }
  return readings;
}

}  // namespace

bool ReadsAsWritten(ReadableProfile before, ReadableProfile after, std::string_view section,
                    std::string_view entry, std::optional<std::string_view> value) {
  section = TrimBlanks(section);
  entry = TrimBlanks(entry);
  const std::u32string writtenKey = EntryKey(NameKey(section), entry);

  std::size_t deletedLine = kNoLine;
  if (!value) {
    const Lookup found = Find(before.text, section, entry, before.inexact);
    if (found.entryFound) deletedLine = found.entry.begin;
  }
  Readings expected = ReadAll(before, deletedLine);
  const std::string canonicalValue = value ? code_page::Canonical(*value) : std::string();
  if (value) expected.insert_or_assign(writtenKey, Reading{true, TrimBlanks(canonicalValue)});
  const Readings actual = ReadAll(after, kNoLine);

  // Both sides must hold the same values; lines without one read as absent.
  std::size_t values = 0;
  for (const auto& [key, got] : actual) {
    if (got.hasValue) ++values;
  }
  for (const auto& [key, wanted] : expected) {
    if (!wanted.hasValue) continue;
    if (values == 0) return false;
    --values;
    const auto found = actual.find(key);
    if (found == actual.end() || !found->second.hasValue) return false;
    const std::string_view got = found->second.value;
    if (got == wanted.value) continue;
    // The written value must be the very bytes; another may differ in bytes
    // that a read hands out alike (a lone lead byte that took a line break).
    if (key == writtenKey || ReadableText(got) != ReadableText(wanted.value)) return false;
  }
  return values == 0;
}

}  // namespace ini
