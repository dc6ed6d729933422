#include "cmdline/switch_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"
#include "settings/run_settings.h"
#include "tests/util/allocation_failures.h"

namespace {

using Value = std::optional<std::string>;  // nullopt: absent

// Copies by the stored length, not up to the first null byte, so a wrong length shows up in the
// comparison.
std::string Str(const Text& text) {
  return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

const std::string kTrail5C = "\x95\x5c";  // a double-byte character whose trail byte is '\'

// The run's table: z, u and i, compared without case.
TEST(SwitchParserRunTable, CommandLines) {
  TestPlatform platform;
  struct Case {
    std::string commandLine;
    Value z;
    Value u;
    Value i;
    Value argument0;
  };
  // Absent and empty differ: /u followed by a blank gives u an empty value, and C:\A.INI becomes
  // an argument. A repeated switch takes its last value, so /uA /uB gives B. An unquoted slash
  // starts a new switch, which cuts /uC:/APP/A.INI down to C:. Inside quotes a backslash escapes a
  // quote, a backslash, t and n, in lower case, while \Q and \N stay as written. The expected
  // value of /u"C:\new" is an ordinary literal, so it holds a line feed after the colon.
  const Case cases[] = {
      {R"(/z /uUSER.INI /i"SETUP.EXE /S")", "", "USER.INI", "SETUP.EXE /S", {}},
      {R"(-Z -UC:\APP\USER.INI)", "", R"(C:\APP\USER.INI)", {}, {}},
      {"/zX", "X", {}, {}, {}},
      {"/uA /uB", {}, "B", {}, {}},
      {R"(/u C:\A.INI)", {}, "", {}, R"(C:\A.INI)"},
      {R"("/z")", {}, {}, {}, "/z"},
      {R"(/u"")", {}, "", {}, {}},
      {"/uC:/APP/A.INI", {}, "C:", {}, {}},
      {"ABC-DEF", {}, {}, {}, "ABC"},
      {R"(/u"A\"B" C)", {}, R"(A"B)", {}, "C"},
      {R"(/i"X\QY")", {}, {}, R"(X\QY)", {}},
      {R"(/i"X\\Y")", {}, {}, R"(X\Y)", {}},
      {R"(/i"X\tY")", {}, {}, "X\tY", {}},
      {R"(/u"C:\new")", {}, "C:\new", {}, {}},
      {R"(/i"A\N")", {}, {}, R"(A\N)", {}},
      {R"("AB"-C)", {}, {}, {}, "AB"},
      {"", {}, {}, {}, {}},
      {"   ", {}, {}, {}, {}},
      // A trail byte 0x5C inside quotes is part of its character, no escape.
      {"/i\"" + kTrail5C + "\" /z", "", {}, kTrail5C, {}},
      {"/I\"A" + kTrail5C + "\"", {}, {}, "A" + kTrail5C, {}},
      {"/uA\rB", {}, "A\rB", {}, {}},  // carriage return is no white space
      {"/z\t/uA\n/iB\f\vC", "", "A", "B", "C"},
      {"/z/uA", "", "A", {}, {}},
      {R"(/u"A B"C)", {}, "A BC", {}, {}},
      {R"(/i"SETUP.EXE /S)", {}, {}, "SETUP.EXE /S", {}},  // unterminated quote
      {R"(/i"A\)", {}, {}, "A", {}},                       // last backslash dropped
      {"/xu /uu", {}, "u", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    SwitchParser parser;
    ASSERT_EQ(parser.Setup(c.commandLine.c_str(), kRunSwitchTable, run_switch::kCount), 1);
    // The order has to follow the indexes of kRunSwitchTable, z then u then i, and the array needs
    // one entry for each index below run_switch::kCount, since the loop reads it by that index.
    const Value* expected[] = {&c.z, &c.u, &c.i};
    for (std::int16_t index = 0; index < run_switch::kCount; ++index) {
      SCOPED_TRACE(index);
      const Value& want = *expected[index];
      Text value("stale");
      EXPECT_EQ(parser.GetSwitchValue(index, value), want ? 1 : 0);
      EXPECT_EQ(Str(value), want.value_or(""));
      EXPECT_EQ(parser.TestSwitch(index, 0), want ? 1 : 0);
      // With 0 as second argument TestSwitch reports that the switch is present; with 1 it also
      // requires an empty value. For /zX the first test gives 1 and the second 0.
      EXPECT_EQ(parser.TestSwitch(index, 1), want && want->empty() ? 1 : 0);
    }
    Text argument("stale");
    EXPECT_EQ(parser.GetArgument(0, argument), c.argument0 ? 1 : 0);
    EXPECT_EQ(Str(argument), c.argument0.value_or(""));
  }
}

using Token = std::pair<std::string, std::int16_t>;  // text, isSwitch

// Collects a whole walk, then checks its end: the outputs are cleared, the cursor is back at -1,
// and one more NextToken yields nothing instead of starting over. FirstToken restarts the scan, so
// an earlier walk of the same parser does not matter.
std::vector<Token> Tokens(SwitchParser& parser) {
  std::vector<Token> tokens;
  Text token("stale");
  // 7 is neither of the two flag values, so a call that forgot to set the flag would be noticed.
  std::int16_t isSwitch = 7;
  for (std::int16_t more = parser.FirstToken(token, isSwitch); more != 0;
       more = parser.NextToken(token, isSwitch)) {
    tokens.emplace_back(Str(token), isSwitch);
  }
  EXPECT_TRUE(token.IsEmpty());
  EXPECT_EQ(isSwitch, 0);
  EXPECT_EQ(parser.CommandLineText().cursor, -1);
  EXPECT_EQ(parser.NextToken(token, isSwitch), 0);
  return tokens;
}

TEST(SwitchParserTokens, SplitsAtWhiteSpaceAndPrefixesOutsideQuotes) {
  TestPlatform platform;
  struct Case {
    std::string commandLine;
    std::vector<Token> tokens;
  };
  // Quotes decide whether a token is a switch: "/z" in quotes is plain text, and ""-x is one plain
  // token -x, whereas "AB"-C splits into AB and the switch -C. An empty pair of quotes still
  // yields a token, although white space alone yields none. Text directly after a closing quote
  // joins the same token.
  const Case cases[] = {
      {"ABC-DEF", {{"ABC", 0}, {"-DEF", 1}}},
      {R"("AB"-C)", {{"AB", 0}, {"-C", 1}}},
      {"/uC:/APP/A.INI", {{"/uC:", 1}, {"/APP", 1}, {"/A.INI", 1}}},
      {"/uUSER.INI", {{"/uUSER.INI", 1}}},
      {R"("/z")", {{"/z", 0}}},
      {R"("")", {{"", 0}}},
      {R"(""-x)", {{"-x", 0}}},
      {"  a \t b  ", {{"a", 0}, {"b", 0}}},
      {R"(A\B "C D")", {{R"(A\B)", 0}, {"C D", 0}}},
      {"\"" + kTrail5C + "\"X", {{kTrail5C + "X", 0}}},
      {"", {}},
      {" \t\n\f\v", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    SwitchParser parser;
    parser.Setup(c.commandLine.c_str(), kRunSwitchTable, run_switch::kCount);
    EXPECT_EQ(Tokens(parser), c.tokens);
  }
}

TEST(SwitchParserTokens, NextTokenBeforeFirstTokenYieldsNothing) {
  TestPlatform platform;
  SwitchParser parser;
  parser.Setup("/z A", kRunSwitchTable, run_switch::kCount);
  Text token("stale");
  std::int16_t isSwitch = 7;
  // Setup alone starts no walk, and the failed call must not disturb the parser: FirstToken
  // afterwards still begins at /z.
  EXPECT_EQ(parser.NextToken(token, isSwitch), 0);
  EXPECT_TRUE(token.IsEmpty());
  EXPECT_EQ(isSwitch, 0);
  EXPECT_EQ(parser.FirstToken(token, isSwitch), 1);
  EXPECT_EQ(Str(token), "/z");
  EXPECT_EQ(isSwitch, 1);
}

TEST(SwitchParserArguments, WalkSkipsSwitchTokens) {
  TestPlatform platform;
  SwitchParser parser;
  parser.Setup("/z A /uX B", kRunSwitchTable, run_switch::kCount);
  Text value;
  ASSERT_EQ(parser.FirstArgument(value), 1);
  EXPECT_EQ(Str(value), "A");
  ASSERT_EQ(parser.NextArgument(value), 1);
  EXPECT_EQ(Str(value), "B");
  EXPECT_EQ(parser.NextArgument(value), 0);
  EXPECT_TRUE(value.IsEmpty());

  struct Case {
    std::int16_t position;
    Value argument;
  };
  // Positions count arguments and pass over switches: B is the fourth token but argument 1.
  // Position 2 lies just past the last argument.
  const Case cases[] = {{0, "A"}, {1, "B"}, {2, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    value = "stale";
    EXPECT_EQ(parser.GetArgument(c.position, value), c.argument ? 1 : 0);
    EXPECT_EQ(Str(value), c.argument.value_or(""));
  }
}

// Entries of every kind, letters with and without case folding, and indexes
// outside the table.
TEST(SwitchParserTable, EntryKindsFoldCaseAndIndexRange) {
  TestPlatform platform;
  platform.stringOverrides[2060] = "U";
  // For a positional entry the second field is the argument number, here 1, which is Y because X
  // is 0. For a lettered entry it is the string-table id of the letter, and the third field turns
  // case folding on. With the letter U, the exact entry matches just /UA and gives A; the folding
  // entry matches both switches and the later one gives B. Kind 7 is neither kind and finds
  // nothing.
  const SwitchEntry table[] = {
      {switch_kind::kPositional, 1, 0},
      {switch_kind::kLettered, 2060, 0},
      {7, 2060, 1},
      {switch_kind::kLettered, 2060, 1},
  };
  SwitchParser parser;
  parser.Setup("/UA /uB X Y", table, 4);
  struct Case {
    std::int16_t index;
    Value value;
  };
  const Case cases[] = {{0, "Y"}, {1, "A"}, {2, {}}, {3, "B"}, {4, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Text value("stale");
    EXPECT_EQ(parser.GetSwitchValue(c.index, value), c.value ? 1 : 0);
    EXPECT_EQ(Str(value), c.value.value_or(""));
    EXPECT_EQ(parser.TestSwitch(c.index, 0), c.value ? 1 : 0);
  }
  // TestSwitch rejects an index outside the table without any lookup.
  platform.log.clear();
  EXPECT_EQ(parser.TestSwitch(4, 0), 0);
  EXPECT_EQ(parser.TestSwitch(-1, 0), 0);
  EXPECT_EQ(parser.TestSwitch(INT16_MAX, 1), 0);
  EXPECT_TRUE(platform.log.empty());
}

TEST(SwitchParserTable, LettersAreLoadedAtEveryLookup) {
  TestPlatform platform;
  SwitchParser parser;
  parser.Setup("/xA /uB", kRunSwitchTable, run_switch::kCount);
  struct Case {
    std::optional<std::string> letter;  // nullopt: no such string-table text
    Value value;
  };
  // The letter changes after Setup has run, so a parser that stored letters in Setup would fail
  // here. A missing or empty letter finds no switch at all, and the lookup still makes its one
  // string-table call.
  const Case cases[] = {{"x", "A"}, {"U", "B"}, {std::nullopt, {}}, {"", {}}, {"u", "B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter.value_or("<none>"));
    platform.stringOverrides[run_string::kUserProfileLetter] = c.letter;
    platform.log.clear();
    Text value("stale");
    EXPECT_EQ(parser.GetSwitchValue(run_switch::kUserProfile, value), c.value ? 1 : 0);
    EXPECT_EQ(Str(value), c.value.value_or(""));
    EXPECT_EQ(platform.log, std::vector<std::string>{"string 2060"});
  }
}

TEST(SwitchParserLifecycle, ClearedParserFindsNothing) {
  TestPlatform platform;
  SwitchParser parser;
  parser.Setup("/z /uA B", kRunSwitchTable, run_switch::kCount);
  // Clear must drop the text as well as the walk: z, u and an argument were all there to be found
  // a moment before.
  parser.Clear();
  EXPECT_TRUE(parser.CommandLineText().IsEmpty());
  EXPECT_EQ(parser.CommandLineText().cursor, -1);
  Text value("stale");
  EXPECT_EQ(parser.GetSwitchValue(run_switch::kUserProfile, value), 0);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(parser.TestSwitch(run_switch::kTrace, 0), 0);
  value = "stale";
  EXPECT_EQ(parser.GetArgument(0, value), 0);
  EXPECT_TRUE(value.IsEmpty());
}

// The scan follows a command line as far as a 16-bit position reaches: all
// of the longest one the program accepts (32767 bytes), and no further.
TEST(SwitchParserLimits, LongCommandLinesAreScannedSoundly) {
  TestPlatform platform;
  const std::string last = " /uLAST";
  const std::string whole = std::string(32767 - last.size(), 'x') + last;
  // The first switch takes 7 bytes and the blank 1, so the run of x starts at position 8. The scan
  // stops at 32767, which leaves 32759 of the 40000 x in the second token. /uLAST lies beyond that
  // and is not seen, so u keeps FIRST. In the text above, 32760 x and the 7 bytes of the last part
  // just fit.
  const std::string longer = "/uFIRST " + std::string(40000, 'x') + last;
  struct Case {
    const char* name;
    const std::string& commandLine;
    std::string u;
    std::vector<std::size_t> tokenLengths;
  };
  const Case cases[] = {
      {"32767 bytes", whole, "LAST", {32767 - last.size(), last.size() - 1}},
      {"40000 bytes", longer, "FIRST", {7, 32767 - 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchParser parser;
    parser.Setup(c.commandLine.c_str(), kRunSwitchTable, run_switch::kCount);
    Text value;
    EXPECT_EQ(parser.GetSwitchValue(run_switch::kUserProfile, value), 1);
    EXPECT_EQ(Str(value), c.u);
    std::vector<std::size_t> lengths;
    for (const Token& token : Tokens(parser)) lengths.push_back(token.first.size());
    EXPECT_EQ(lengths, c.tokenLengths);
  }
}

TEST(SwitchParserFailures, FilledTextsAreEmptiedAndTheExceptionPasses) {
  TestPlatform platform;
  const std::string commandLine = R"(/z A /uUSER.INI /i"SETUP.EXE /S" B)";
  SwitchParser parser;
  Text value;
  std::int16_t isSwitch = 0;
  // Each attempt needs a fresh start, since a failed Setup leaves the parser empty and a failed
  // lookup leaves the value emptied.
  const auto reset = [&] {
    parser.Setup(commandLine.c_str(), kRunSwitchTable, run_switch::kCount);
    value = "stale";
  };
  const auto valueEmpty = [&] { EXPECT_TRUE(value.IsEmpty()); };
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::function<void()> afterFailure;
  };
  // Each case pairs an operation with what must hold after a failure in it. A failed Setup leaves
  // no text to walk, and a failed lookup empties its output. TestSwitch has no output text, so
  // there the parser's own command line must be intact. GetArgument asks for B, the last token,
  // which makes the scan cross the whole line.
  const Case cases[] = {
      {"Setup",
       [&] {
         parser.Clear();
         parser.Setup(commandLine.c_str(), kRunSwitchTable, run_switch::kCount);
         EXPECT_STREQ(parser.CommandLineText().GetString(), commandLine.c_str());
       },
       [&] {
         EXPECT_TRUE(parser.CommandLineText().IsEmpty());
         EXPECT_EQ(parser.FirstToken(value, isSwitch), 0);
       }},
      {"ScanToken",
       [&] {
         parser.NextToken(value, isSwitch);
         parser.FirstToken(value, isSwitch);
         EXPECT_EQ(Str(value), "/z");
       },
       valueEmpty},
      {"FindLetterSwitch",
       [&] {
         EXPECT_EQ(parser.GetSwitchValue(run_switch::kInstaller, value), 1);
         EXPECT_EQ(Str(value), "SETUP.EXE /S");
       },
       valueEmpty},
      {"TestSwitch", [&] { EXPECT_EQ(parser.TestSwitch(run_switch::kTrace, 1), 1); },
       [&] { EXPECT_EQ(Str(parser.CommandLineText()), commandLine); }},
      {"GetArgument",
       [&] {
         EXPECT_EQ(parser.GetArgument(1, value), 1);
         EXPECT_EQ(Str(value), "B");
       },
       valueEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At least 1 is required because a case in which no allocation failed would prove nothing.
    EXPECT_GE(FailEachAllocation(reset, c.operation, c.afterFailure), 1);
  }
}

TEST(SwitchParserFailures, StringTableFailureEmptiesTheValueAndPassesOn) {
  TestPlatform platform;
  platform.failCall = "string";
  SwitchParser parser;
  parser.Setup("/uUSER.INI", kRunSwitchTable, run_switch::kCount);
  Text value("stale");
  bool passedUnchanged = false;
  try {
    // The memory handler stands first so that a failure turned into memory exhaustion leaves the
    // flag false, as does no exception at all. Only another CException counts as passed on
    // unchanged.
    parser.GetSwitchValue(run_switch::kUserProfile, value);
  } catch (CMemoryException&) {
  } catch (CException&) {
    passedUnchanged = true;
  }
  EXPECT_TRUE(passedUnchanged);
  EXPECT_TRUE(value.IsEmpty());
}

}  // namespace
