#include "platform/posix/cp932_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
      {"UTF-8", "\xE2\x91\xA0", "\x87\x40"},   // an NEC extension: circled digit one
      {"UTF-8", "\xE2\x88\xB5", "\x81\xE6"},   // a character of two forms: the preferred one
      {"UTF-8", "\xEF\xBD\xB1", "\xB1"},       // half-width katakana
      {"UTF-8", "\xE3\x83\xBB", "\x81\x45"},   // KATAKANA MIDDLE DOT itself
      {"UTF-8", "\xC2\x80", nullptr},          // a C1 control
      {"UTF-8", "\xF0\x9F\x98\x80", nullptr},  // beyond the Basic Multilingual Plane
      {"UTF-8", "\xC0\xAF", nullptr},          // an overlong form
      {"UTF-8", "\xF4\x90\x80\x80", nullptr},  // above U+10FFFF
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

TEST(Cp932Tables, UnicodeAndCodePage932BothWaysWithoutAConverter) {
  EXPECT_EQ(posix::Utf8ToCp932("a\xE8\xA1\xA8").value_or("<none>"), "a\x95\x5C");
  EXPECT_EQ(posix::Cp932ToUtf8Exactly("a\x95\x5C").value_or("<none>"), "a\xE8\xA1\xA8");
  EXPECT_FALSE(posix::Cp932ToUtf8Exactly("\x83").has_value());      // a lead byte alone
  EXPECT_FALSE(posix::Cp932ToUtf8Exactly("\x85\x40").has_value());  // an unassigned pair
  EXPECT_EQ(posix::Convert("\xE8\xA1\xA8", posix::kCp932, "utf8").value_or("<none>"), "\x95\x5C");
  EXPECT_EQ(posix::Convert("\x95\x5C", "UTF-8", posix::kCp932).value_or("<none>"), "\xE8\xA1\xA8");
  // Each assigned pair reads as a character that comes back as its
  // preferred form.
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const auto utf8 = posix::Cp932ToUtf8Exactly(pair);
      if (!utf8) continue;
      const auto back = posix::Utf8ToCp932(*utf8);
      ASSERT_TRUE(back.has_value()) << lead << " " << trail;
      EXPECT_EQ(posix::Cp932ToUtf8Exactly(*back), utf8);
    }
  }
}

TEST(Cp932Tables, AConverterThatCannotBeHadIsNoUnheldCharacter) {
  EXPECT_THROW(posix::Convert("\xE8\xA1\xA8", posix::kCp932, "NO-SUCH-ENCODING"),
               posix::NoConverter);
  EXPECT_THROW(posix::HeldAsCp932("\xE8\xA1\xA8", "NO-SUCH-ENCODING"), posix::NoConverter);
  // The command line is refused, as one that cannot be held.
  using Arguments = std::vector<std::string_view>;
  EXPECT_FALSE(posix::CommandLineText(Arguments{"/u\xE8\xA1\xA8"}, "NO-SUCH-ENCODING").has_value());
  // ASCII needs no converter at all.
  EXPECT_EQ(posix::CommandLineText(Arguments{"/z"}, "NO-SUCH-ENCODING").value_or("<none>"), "/z");
}

TEST(Codeset, APlainAsciiLocaleReadsUtf8) {
  setenv("LC_ALL", "C", 1);
  const posix::Codeset locale = posix::Codeset::OfLocale();
  EXPECT_STREQ(locale.Name(), "UTF-8");
  EXPECT_TRUE(locale.IsUtf8());
  EXPECT_EQ(posix::CommandLineText({"/u\xE8\xA1\xA8"}, locale).value_or("<none>"), "/u\x95\x5C");
  // Named outright, ASCII stays ASCII.
  EXPECT_FALSE(posix::Codeset("ANSI_X3.4-1968").IsUtf8());
  unsetenv("LC_ALL");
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
