// A reusable command-line switch parser.
//
// It reads one command-line text as a sequence of tokens (white space,
// double quotes, backslash escapes inside quotes, the switch prefixes "/" and
// "-") and answers questions about it through a switch table supplied by the
// caller. Switch letters are not in the code: each table entry names a
// string-table id, loaded at every lookup. The parser keeps no list of
// tokens: every lookup scans the text again from its first character, one
// whole character at a time, so a trail byte is never taken for a backslash,
// a quote or a prefix.
#pragma once

#include <cstdint>

#include "framework/text.h"
#include "util/text_helper.h"

// One row of a switch table.
struct SwitchEntry {
  std::int16_t kind;      // 0 positional argument, 1 lettered switch, else never found
  std::uint16_t id;       // kind 1: string-table id of the letter; kind 0: position
  std::int16_t foldCase;  // kind 1: nonzero compares letters without case
};

namespace switch_kind {
constexpr std::int16_t kPositional = 0;
constexpr std::int16_t kLettered = 1;
}  // namespace switch_kind

class SwitchParser {
 public:
  SwitchParser() = default;
  SwitchParser(const SwitchParser&) = delete;
  SwitchParser& operator=(const SwitchParser&) = delete;
  virtual ~SwitchParser() = default;

  // Takes a copy of `text` and the table (not owned); ends any walk. 1.
  virtual std::int16_t Setup(const char* text, const SwitchEntry* table, std::int16_t count);
  // Empties the command line and the character sets; the table stays.
  virtual void Clear();
  // 1 when the switch or argument of table entry `index` is present, with
  // its value (possibly empty); else 0 with `value` empty.
  virtual std::int16_t GetSwitchValue(std::int16_t index, Text& value);
  // 1 when entry `index` is present and, if `bareOnly`, has no value.
  virtual std::int16_t TestSwitch(std::int16_t index, std::int16_t bareOnly);
  // 1 when a switch token with the letter of `letterId` is present; `value`
  // is what follows the letter in the last such token.
  virtual std::int16_t FindLetterSwitch(std::uint16_t letterId, Text& value, std::int16_t foldCase);
  // 1 with the positional argument at `position` (from 0).
  virtual std::int16_t GetArgument(std::int16_t position, Text& value);
  virtual std::int16_t FirstArgument(Text& value);
  virtual std::int16_t NextArgument(Text& value);
  virtual std::int16_t ScanArgument(Text& value, std::int16_t fromStart);
  virtual std::int16_t FirstToken(Text& token, std::int16_t& isSwitch);
  virtual std::int16_t NextToken(Text& token, std::int16_t& isSwitch);
  // The tokeniser: 1 when a token was read (isSwitch 1 when it begins with a
  // switch prefix); 0 when only white space or nothing is left.
  virtual std::int16_t ScanToken(Text& token, std::int16_t& isSwitch, std::int16_t fromStart);

  // The parser's copy of the command-line text; its cursor is the scan
  // position that all token operations share.
  const TextHelper& CommandLineText() const { return commandLine_; }

 private:
  const SwitchEntry* switchTable_ = nullptr;
  std::int16_t entryCount_ = 0;
  TextHelper commandLine_;
  Text whiteSpace_;
  Text quotes_;
  Text escapes_;
  Text switchPrefixes_;
};
