// The command-line text of the Windows program: where the program name
// ends, and which texts code page 932 can hold.
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The name becomes the suffix of the test's name, so it must be unique in the list and made of
// letters, digits or underscores.
struct SkipCase {
  const char* name;
  const wchar_t* commandLine;
  const wchar_t* rest;
};

class AfterProgramName : public ::testing::TestWithParam<SkipCase> {};

// The string views are compared by content, so a rest of no characters equals the empty literal
// wherever it points.
TEST_P(AfterProgramName, AnswersWhatTheStartUpCodeHandsWinMain) {
  EXPECT_EQ(command_line::AfterProgramName(GetParam().commandLine),
            std::wstring_view(GetParam().rest));
}

// A quote switches blank-as-end off and on but does not itself end the name. In C:\a"b c"d.exe the
// blank between the quotes is passed over, the name runs to d.exe, and the two blanks after it are
// skipped, which leaves x. Blanks at the end of the rest are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterProgramName,
    ::testing::Values(SkipCase{"PlainName", L"prog.exe /z", L"/z"},
                      SkipCase{"QuotedNameWithBlank",
                               L"\"C:\\Program Files\\NV\\prog.exe\" /z /uA.INI", L"/z /uA.INI"},
                      SkipCase{"QuoteInsideName", L"C:\\a\"b c\"d.exe  x", L"x"},
                      SkipCase{"TextRightAfterClosingQuoteBelongsToName", L"\"C:\\a.exe\"/z", L""},
                      SkipCase{"NameAlone", L"prog.exe", L""},
                      SkipCase{"NameAndBlanksOnly", L"prog.exe    ", L""},
                      SkipCase{"TabsAndControlCharactersSkipped", L"prog.exe \t\x01/z", L"/z"},
                      SkipCase{"RestKeptWhole", L"prog.exe  x  \"y z\"  ", L"x  \"y z\"  "},
                      SkipCase{"UnterminatedQuoteTakesAll", L"\"C:\\a b.exe /z", L""},
                      SkipCase{"Empty", L"", L""}),
    [](const ::testing::TestParamInfo<SkipCase>& param) { return std::string(param.param.name); });

// The wide text and what must come of it; an empty held string is a success and differs from
// nullopt.
struct HoldCase {
  const char* name;
  std::wstring wide;
  std::optional<std::string> held;  // nullopt: refused
};

class ToCodePage932 : public ::testing::TestWithParam<HoldCase> {};

// Comparing the optionals checks refusal and bytes in one step: a refused text equals nullopt
// alone.
TEST_P(ToCodePage932, HoldsOnlyWhatConvertsExactly) {
  EXPECT_EQ(command_line::ToCodePage932(GetParam().wide), GetParam().held);
}

// U+8868 becomes 95 5C, whose second byte is a backslash, so the Kanji case also shows that bytes
// are not taken for characters. The yen sign must be refused, not turned into a similar-looking
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToCodePage932,
    ::testing::Values(HoldCase{"Ascii", L"/z /i\"SETUP.EXE /S\"", "/z /i\"SETUP.EXE /S\""},
                      HoldCase{"Kanji", L"/u\x8868\x793A.INI", "/u\x95\x5C\x8E\xA6.INI"},
                      HoldCase{"HalfWidthKatakana", L"\xFF71", "\xB1"},
                      HoldCase{"BackslashAndTilde", L"C:\\~1", "C:\\~1"},
                      HoldCase{"FullWidthTilde", L"\xFF5E", "\x81\x60"},
                      HoldCase{"YenSignRefused", L"/i\"SETUP.EXE \x00A5\"", std::nullopt},
                      HoldCase{"AccentRefused", L"caf\x00E9", std::nullopt},
                      // 0x8160 decodes to U+FF5E, so U+301C does not come back as itself.
                      HoldCase{"WaveDashRefused", L"\x301C", std::nullopt},
                      HoldCase{"SurrogatePairRefused", L"\xD83D\xDE00", std::nullopt},
                      HoldCase{"LoneSurrogateRefused", L"a\xD800", std::nullopt},
                      HoldCase{"Empty", L"", ""}),
    [](const ::testing::TestParamInfo<HoldCase>& param) { return std::string(param.param.name); });

// The limit is in code page 932 bytes, so a double-byte character counts twice.
struct LengthCase {
  const char* name;
  // Both counts are in characters; the bytes expected are asciiCount + 2 * kanjiCount.
  std::size_t asciiCount;
  std::size_t kanjiCount;
  bool held;
};

class CommandLineLength : public ::testing::TestWithParam<LengthCase> {};

// The terminator is not part of the 32767 bytes, as the size check on the held string shows.
TEST_P(CommandLineLength, AtMost32767Bytes) {
  const LengthCase& c = GetParam();
  const std::wstring wide =
      std::wstring(c.kanjiCount, L'\x8868') + std::wstring(c.asciiCount, L'A');
  const std::optional<std::string> held = command_line::ToCodePage932(wide);
  // An assertion, not an expectation: a wrong answer ends the test here, before the size is looked
  // at.
  ASSERT_EQ(held.has_value(), c.held);
  if (held) {
    EXPECT_EQ(held->size(), c.asciiCount + 2 * c.kanjiCount);
  }
}

// 16383 kanji and one letter make 2 * 16383 + 1 = 32767 bytes and are held. 16384 kanji make 32768
// and are refused, though they are just 16384 UTF-16 units, so a limit on units would let them
// through.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineLength,
                         ::testing::Values(LengthCase{"AsciiAtLimit", 32767, 0, true},
                                           LengthCase{"AsciiOverLimit", 32768, 0, false},
                                           LengthCase{"KanjiAtLimit", 1, 16383, true},
                                           LengthCase{"KanjiOverLimit", 0, 16384, false}),
                         [](const ::testing::TestParamInfo<LengthCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
