#include "cmdline/switch_parser.h"

#include "framework/resource_text.h"
#include "framework/text_functions.h"
#include "memory/exceptions.h"

// Temporaries are released by their destructors when an exception passes;
// the catch blocks empty what the caller gets back.
//
// The scan reads the command line through the text helper's walk, so it sees
// no further than a 16-bit position can follow (32767 bytes, the longest
// command line the program accepts); bytes beyond that are never read.
namespace {

bool Contains(const Text& set, const Text& character) { return set.Find(character) >= 0; }

bool IsByte(const Text& character, char byte) {
  return character.GetLength() == 1 && character.GetString()[0] == byte;
}

}  // namespace

std::int16_t SwitchParser::Setup(const char* text, const SwitchEntry* table, std::int16_t count) {
  try {
    commandLine_.SetText(Text(text));
    switchTable_ = table;
    entryCount_ = count;
    whiteSpace_ = " \t\n\f\v";
    quotes_ = "\"";
    escapes_ = "\\";
    switchPrefixes_ = "/-";
  } catch (CException&) {
    Clear();
    throw;
  }
  return 1;
}

void SwitchParser::Clear() {
  commandLine_.Empty();
  commandLine_.cursor = -1;
  whiteSpace_.Empty();
  quotes_.Empty();
  escapes_.Empty();
  switchPrefixes_.Empty();
}

// An index outside the table answers 0 with an empty value, like an absent
// switch.
std::int16_t SwitchParser::GetSwitchValue(std::int16_t index, Text& value) {
  try {
    if (switchTable_ == nullptr || index < 0 || index >= entryCount_) {
      value.Empty();
      return 0;
    }
    const SwitchEntry& entry = switchTable_[index];
    switch (entry.kind) {
      case switch_kind::kPositional:
        return GetArgument(static_cast<std::int16_t>(entry.id), value);
      case switch_kind::kLettered:
        return FindLetterSwitch(entry.id, value, entry.foldCase);
      default:
        value.Empty();
        return 0;
    }
  } catch (CException&) {
    value.Empty();
    throw;
  }
}

std::int16_t SwitchParser::TestSwitch(std::int16_t index, std::int16_t bareOnly) {
  if (index < 0 || index >= entryCount_) return 0;
  Text found;
  const std::int16_t present = GetSwitchValue(index, found);
  if (present != 0 && bareOnly != 0 && !found.IsEmpty()) return 0;
  return present;
}

std::int16_t SwitchParser::FindLetterSwitch(std::uint16_t letterId, Text& value,
                                            std::int16_t foldCase) {
  Text letter;
  Text token;
  Text work;
  try {
    std::int16_t result = 0;
    value.Empty();
    if (commandLine_.IsEmpty()) return 0;
    // Loaded at every lookup: the letters belong to the string table.
    LoadStringText(letter, letterId);
    if (letter.IsEmpty()) return 0;
    if (foldCase != 0) LowerText(letter);

    std::int16_t isSwitch = 0;
    for (std::int16_t more = FirstToken(token, isSwitch); more != 0;
         more = NextToken(token, isSwitch)) {
      if (isSwitch == 0) continue;
      work = token;
      if (foldCase != 0) LowerText(work);
      // The letter follows the one-byte prefix; the last matching token wins.
      if (work.Find(letter) == 1) {
        value = token.Mid(letter.GetLength() + 1);
        result = 1;
      }
    }
    return result;
  } catch (CException&) {
    value.Empty();
    throw;
  }
}

std::int16_t SwitchParser::GetArgument(std::int16_t position, Text& value) {
  try {
    std::int32_t n = 0;
    for (std::int16_t found = FirstArgument(value); found != 0; found = NextArgument(value)) {
      if (n == position) return 1;
      ++n;
    }
    value.Empty();
    return 0;
  } catch (CException&) {
    value.Empty();
    throw;
  }
}

std::int16_t SwitchParser::FirstArgument(Text& value) { return ScanArgument(value, 1); }

std::int16_t SwitchParser::NextArgument(Text& value) { return ScanArgument(value, 0); }

std::int16_t SwitchParser::ScanArgument(Text& value, std::int16_t fromStart) {
  try {
    std::int16_t isSwitch = 0;
    std::int16_t found = fromStart != 0 ? FirstToken(value, isSwitch) : NextToken(value, isSwitch);
    while (found != 0 && isSwitch != 0) found = NextToken(value, isSwitch);
    if (found != 0) return 1;
    value.Empty();
    return 0;
  } catch (CException&) {
    value.Empty();
    throw;
  }
}

std::int16_t SwitchParser::FirstToken(Text& token, std::int16_t& isSwitch) {
  return ScanToken(token, isSwitch, 1);
}

std::int16_t SwitchParser::NextToken(Text& token, std::int16_t& isSwitch) {
  return ScanToken(token, isSwitch, 0);
}

std::int16_t SwitchParser::ScanToken(Text& token, std::int16_t& isSwitch, std::int16_t fromStart) {
  Text c;
  Text openingQuote;
  Text escape;
  try {
    bool started = false;
    bool inQuotes = false;
    bool inEscape = false;
    std::int16_t lastPosition = -1;

    token.Empty();
    isSwitch = 0;
    std::int16_t more = fromStart != 0 ? commandLine_.FirstChar(c) : commandLine_.NextChar(c);
    for (; more != 0; more = commandLine_.NextChar(c)) {
      if (!started) {
        if (Contains(whiteSpace_, c)) continue;  // leading white space
        started = true;
        if (Contains(switchPrefixes_, c)) isSwitch = 1;
      }

      if (inEscape) {
        // Only inside quotes; the quotes stay open.
        if (Contains(escapes_, c) || c == openingQuote) {
          token += c;
        } else if (IsByte(c, 'n')) {
          token += "\n";
        } else if (IsByte(c, 'r')) {
          token += "\r";
        } else if (IsByte(c, 't')) {
          token += "\t";
        } else {
          token += escape;
          token += c;
        }
        inEscape = false;
      } else if (!inQuotes) {
        if (Contains(quotes_, c)) {
          openingQuote = c;
          inQuotes = true;
        } else if (Contains(whiteSpace_, c)) {
          return 1;  // the white space is consumed
        } else if (Contains(switchPrefixes_, c) && !token.IsEmpty()) {
          // The prefix begins the next token: step back in front of it.
          commandLine_.cursor = lastPosition;
          return 1;
        } else {
          token += c;
        }
      } else if (Contains(escapes_, c)) {
        escape = c;
        inEscape = true;
      } else if (c == openingQuote) {
        inQuotes = false;
      } else {
        token += c;
      }
      lastPosition = commandLine_.cursor;
    }
    return started ? 1 : 0;
  } catch (CException&) {
    token.Empty();
    throw;
  }
}
