#include "app/message_reporter.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/fatal_texts.h"
#include "memory/exceptions.h"
#include "platform/test/test_platform.h"

namespace {

class Reporter : public ::testing::Test {
 protected:
  // Every box bears the application title as its caption.
  Reporter() { TheApplication().appTitle = "T"; }
  // Declared before the reporter, so it is built first and destroyed last.
  TestPlatform platform;
  MessageReporter reporter;
};

TEST_F(Reporter, EveryBoxFollowsTheSoundOfItsType) {
  reporter.Warn("w", 48, 0);
  reporter.Inform("i", 64, 0);
  reporter.ShowFatal(1, 0);
  reporter.AlertBeep(0);
  // The list holds sounds and boxes in one sequence, so it proves that each sound comes before its
  // box. AlertBeep adds a sound with no box.
  EXPECT_EQ(platform.Calls({"beep", "box"}),
            (std::vector<std::string>{"beep 48", "box 48 T|w", "beep 64", "box 64 T|i", "beep 4112",
                                      "box 4112 T|" + std::string(FatalText(1)), "beep 0"}));
}

TEST_F(Reporter, TheIdFormsLoadTheirTextAndAMissingIdShowsAnEmptyBox) {
  // A nullopt override makes the id missing; 1039 has none and keeps its text from the table.
  platform.stringOverrides[1024] = std::nullopt;
  reporter.Warn(1039, 48, 0);
  reporter.Inform(1024, 64, 0);
  EXPECT_EQ(platform.Boxes(),
            (std::vector<std::string>{"box 48 T|" + TableText(1039), "box 64 T|"}));
}

TEST_F(Reporter, FatalTextsByKind) {
  // Kinds 1 and 3 share the memory text, 2 and the rest the internal one;
  // 1 and the rest end with the line that says the program ends.
  const std::string memory = FatalText(3);
  const std::string internal = FatalText(2);
  // Kinds outside 1 to 3, negative ones included, must give the text of kind 0.
  for (const int kind : {0, 4, -1, 32767}) {
    EXPECT_STREQ(FatalText(static_cast<std::int16_t>(kind)), FatalText(0)) << kind;
  }
  // rfind with position 0 can match only at the start, so this asks whether the longer text begins
  // with the shorter one and a line feed.
  EXPECT_EQ(std::string(FatalText(1)).rfind(memory + "\n", 0), 0U);
  EXPECT_EQ(std::string(FatalText(0)).rfind(internal + "\n", 0), 0U);
  EXPECT_NE(std::string(FatalText(1)), std::string(FatalText(0)));
  // The memory text: "メモリが足りなくなったため、処理を続行することができません。"
  EXPECT_EQ(memory.substr(0, 6), "\x83\x81\x83\x82\x83\x8a");
  // Showing one allocates nothing, so it works with no memory left.
  TestPlatform::FailAllocationAt(1);
  reporter.ShowFatal(1, 0);
  EXPECT_EQ(platform.Boxes().back(), "box 4112 T|" + std::string(FatalText(1)));
}

// Only a text of length 0 counts as empty. Two blanks are a value, so they keep type 64 and follow
// the prefix's own blank, three in all.
TEST_F(Reporter, TraceValueShowsAnEmptyValueAsTheBarePrefixWithAnExclamation) {
  reporter.TraceValue("[X] A = ", "value");
  reporter.TraceValue("[X] A = ", "");
  reporter.TraceValue("[X] A = ", "  ");
  EXPECT_EQ(platform.Boxes(),
            (std::vector<std::string>{"box 64 T|[X] A = value",
                                      "box 48 T|[X] A = ", "box 64 T|[X] A =   "}));
}

TEST_F(Reporter, TraceChoiceShowsTheTextOfTheFlag) {
  reporter.TraceChoice(1, "on", "off");
  reporter.TraceChoice(0, "on", "off");
  EXPECT_EQ(platform.Boxes(), (std::vector<std::string>{"box 64 T|on", "box 48 T|off"}));
}

// The text must be composed before the sound is made: the failed allocation leaves neither a beep
// nor a box.
TEST_F(Reporter, ComposingATraceTextWithoutMemoryRaisesAndShowsNothing) {
  TestPlatform::FailAllocationAt(1);
  EXPECT_THROW(reporter.TraceValue("[X] A = ", "value"), CMemoryException);
  EXPECT_TRUE(platform.Calls({"beep", "box"}).empty());
}

struct FormatCase {
  const char* pattern;
  const char* first;   // null: absent
  const char* second;  // null: absent
  // Picks the overload: 1 calls the form with one argument, other counts the form with two, where
  // `second` may be null.
  int count;
  const char* expected;
};

class Format : public Reporter, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Format, FillsPlaceholders) {
  const FormatCase& c = GetParam();
  // The pattern stands in for the table's text of id 1049, so the cases do not depend on its real
  // wording.
  platform.stringOverrides[1049] = std::string(c.pattern);
  const Text first(c.first);
  const Text second(c.second);
  // The old content shows that formatting replaces the text and does not append to it.
  Text out("old");
  if (c.count == 1) {
    reporter.FormatResourceText(out, 1049, c.first != nullptr ? &first : nullptr);
  } else {
    reporter.FormatResourceText(out, 1049, c.first != nullptr ? &first : nullptr,
                                c.second != nullptr ? &second : nullptr);
  }
  EXPECT_STREQ(out.GetString(), c.expected);
}

// A number the called form has no argument for gives "?", while an argument passed as null gives
// nothing: "a%2b" becomes "a?b" with one argument but "ab" with a null second. Inserted text is
// not searched again, so a first argument "%2" stays as it is. Other uses of "%" are left alone.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Format,
    ::testing::Values(FormatCase{"\"%1\" x(%2)", "SETUP.EXE /Q", "2", 2, "\"SETUP.EXE /Q\" x(2)"},
                      FormatCase{"a%3b", "1", "2", 2, "a?b"},
                      FormatCase{"a%2b", "1", nullptr, 1, "a?b"},
                      FormatCase{"a%2b", "1", nullptr, 2, "ab"},
                      FormatCase{"%0 %% %a %", "1", "2", 2, "%0 %% %a %"},
                      FormatCase{"%1%1", "x", "y", 2, "xx"}, FormatCase{"%1", "%2", "y", 2, "%2"},
                      // A trail byte equal to "%" is not a placeholder.
                      FormatCase{"\x81%1", "x", "y", 2, "\x81%1"}));

// With no pattern to fill, the output must stay untouched, unlike in Format, where it is replaced.
TEST_F(Reporter, FormattingAMissingIdKeepsTheText) {
  platform.stringOverrides[1049] = std::nullopt;
  Text out("kept");
  const Text arg("x");
  reporter.FormatResourceText(out, 1049, &arg, &arg);
  EXPECT_STREQ(out.GetString(), "kept");
}

// Uses the table's own text, so it fails if that text loses the quotes around the command line or
// the number in brackets at its end.
TEST_F(Reporter, Message1049TakesTheCommandLineAndTheNumber) {
  Text out;
  const Text commandLine("SETUP.EXE /Q");
  const Text number("2");
  reporter.FormatResourceText(out, 1049, &commandLine, &number);
  const std::string text = out.GetString();
  EXPECT_EQ(text.rfind("\"SETUP.EXE /Q\" ", 0), 0U);
  EXPECT_EQ(text.substr(text.size() - 3), "(2)");
}

}  // namespace
