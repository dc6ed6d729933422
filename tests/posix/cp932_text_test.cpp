#include "platform/posix/cp932_text.h"

#include <gtest/gtest.h>

#include "platform/posix/command_line.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Cp932ToUtf8, DecodesAndReplacesEachUndecodableByte) {
  struct Row {
    std::string cp932;
    std::string utf8;
  };
  const std::vector<Row> rows = {
      {"", ""},
      {"plain \\ ~", "plain \\ ~"},
      {"\x83\x5A\x83\x62\x83\x67", "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88"},  // セット
      {"\x95\x5C", "\xE8\xA1\xA8"},        // a kanji whose second byte is 0x5C
      {"\xB1", "\xEF\xBD\xB1"},            // half-width katakana
      {"\x87\x40", "\xE2\x91\xA0"},        // an NEC extension: circled digit one
      {"a\x83", "a" + kReplacement},       // a lead byte cut off at the end
      {"\x83\x20x", kReplacement + " x"},  // a lead byte before a byte that cannot follow it
      {"\xA0", kReplacement},              // a byte that begins nothing
      {std::string("\x80\x80", 2), kReplacement + kReplacement},
  };
  for (const Row& row : rows) EXPECT_EQ(posix::Cp932ToUtf8(row.cp932), row.utf8);
}

TEST(HeldAsCp932, OnlyCharactersThatComeBackUnchangedAreHeld) {
  struct Row {
    const char* codeset;
    std::string text;
    const char* cp932;  // null: not held
  };
  const std::vector<Row> rows = {
      {"UTF-8", "/z /i\"setup.sh /S\"", "/z /i\"setup.sh /S\""},
      {"UTF-8", "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88", "\x83\x5A\x83\x62\x83\x67"},
      {"UTF-8", "\xE8\xA1\xA8", "\x95\x5C"},
      {"UTF-8", "\xC2\xA5", nullptr},      // YEN SIGN: glibc would write 0x5C
      {"UTF-8", "\xE2\x80\xBE", nullptr},  // OVERLINE: glibc would write 0x7E
      {"UTF-8", "\xE2\x88\x92", nullptr},  // MINUS SIGN: glibc would write FULLWIDTH HYPHEN-MINUS
      {"UTF-8", "\xC3\xA9", nullptr},      // é: no code page 932 form at all
      {"UTF-8", "\xFF", nullptr},          // not UTF-8
      {"UTF-8", "\xE3\x82", nullptr},      // a UTF-8 sequence cut short
      {"UTF-8", "\xED\xA0\x80", nullptr},  // an encoded surrogate
      {"EUC-JP", "\xA5\xBB\xA5\xC3\xA5\xC8", "\x83\x5A\x83\x62\x83\x67"},
      {"ANSI_X3.4-1968", "\xE3\x82\xBB", nullptr},
  };
  for (const Row& row : rows) {
    const auto held = posix::HeldAsCp932(row.text, row.codeset);
    if (row.cp932 == nullptr) {
      EXPECT_FALSE(held.has_value()) << row.codeset << ": " << row.text;
    } else {
      EXPECT_EQ(held.value_or("<none>"), row.cp932) << row.codeset << ": " << row.text;
    }
  }
}

TEST(CommandLineText, TheArgumentsJoinedBySingleBlanks) {
  using Arguments = std::vector<std::string_view>;
  EXPECT_EQ(posix::CommandLineText(Arguments{}, "UTF-8").value_or("<none>"), "");
  EXPECT_EQ(posix::CommandLineText(Arguments{""}, "UTF-8").value_or("<none>"), "");
  EXPECT_EQ(posix::CommandLineText(Arguments{" "}, "UTF-8").value_or("<none>"), " ");
  EXPECT_EQ(posix::CommandLineText(Arguments{"", ""}, "UTF-8").value_or("<none>"), " ");
  EXPECT_EQ(posix::CommandLineText(Arguments{"/z", "/i\"a  b\""}, "UTF-8").value_or("<none>"),
            "/z /i\"a  b\"");
  EXPECT_EQ(posix::CommandLineText(Arguments{"/u\xE8\xA1\xA8", "/z"}, "UTF-8").value_or("<none>"),
            "/u\x95\x5C /z");
  EXPECT_FALSE(posix::CommandLineText(Arguments{"/z", "/u\xC2\xA5"}, "UTF-8").has_value());
}

TEST(CommandLineText, HoldsAtMost32767BytesOfCodePage932) {
  using Arguments = std::vector<std::string_view>;
  const std::string ascii(posix::kMaxCommandLineBytes, 'a');
  EXPECT_EQ(posix::CommandLineText(Arguments{ascii}, "UTF-8").value_or("<none>").size(), 32767u);
  EXPECT_FALSE(posix::CommandLineText(Arguments{ascii + "a"}, "UTF-8").has_value());
  // Two arguments: the joining blank counts.
  const std::string half(16383, 'b');
  EXPECT_TRUE(posix::CommandLineText(Arguments{half, half}, "UTF-8").has_value());
  EXPECT_FALSE(posix::CommandLineText(Arguments{half, half + "b"}, "UTF-8").has_value());

  // The limit is on the code page 932 bytes, not on the locale's: 16383
  // kanji take 49149 bytes of UTF-8 but 32766 of code page 932.
  std::string kanji;
  for (int i = 0; i < 16383; ++i) kanji += "\xE8\xA1\xA8";
  const auto held = posix::CommandLineText(Arguments{kanji + "x"}, "UTF-8");
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->size(), 32767u);
  EXPECT_FALSE(posix::CommandLineText(Arguments{kanji + "xy"}, "UTF-8").has_value());
}

}  // namespace
