// Code page 932 at the edge of the Windows platform: the lead-byte test, the
// decoding for the transcript, and where a text may be cut.
#include "platform/win32/cp932_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cp932/cp932.h"

namespace {

// The expected ranges are written out here instead of asking the system, whose answer would change
// with its code page. The half-width katakana from 0xA1 to 0xDF lie between the two ranges and are
// single bytes.
TEST(LeadByte, IsCodePage932sOwnRangesWhateverTheSystemCodePage) {
  // An int counter, since an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int value = 0; value < 256; ++value) {
    const bool expected = (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    EXPECT_EQ(win32::IsLeadByte(static_cast<unsigned char>(value)), expected) << value;
  }
}

// Input in code page 932 bytes, expected text in UTF-8.
struct DecodeCase {
  const char* name;
  std::string cp932;
  std::string utf8;
};

class ToUtf8 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ToUtf8, DecodesEachCharacterOrWritesReplacement) {
  EXPECT_EQ(win32::ToUtf8(GetParam().cp932), GetParam().utf8);
}

// EF BF BD is U+FFFD, the replacement character; five undefined bytes give five of them. When a
// pair cannot be decoded, the lead byte alone is replaced and decoding goes on at the next byte:
// 85 40 gives the replacement and then "@", the character 0x40. F0 40 is the first user-defined
// character, U+E000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToUtf8,
    ::testing::Values(DecodeCase{"Empty", "", ""},
                      DecodeCase{"Ascii", "SETUP.EXE /S", "SETUP.EXE /S"},
                      DecodeCase{"BackslashAndTildeStayAscii", "C:\\~", "C:\\~"},
                      DecodeCase{"TrailByteIsBackslash", "\x95\x5C\x8E\xA6", "表示"},
                      DecodeCase{"HalfWidthKatakana", "\xB1", "ｱ"},
                      DecodeCase{"FullWidthBackslash", "\x81\x5F", "＼"},
                      DecodeCase{"NecSpecial", "\x87\x40", "①"},
                      DecodeCase{"UserDefinedArea", "\xF0\x40", "\xEE\x80\x80"},
                      DecodeCase{"UndefinedSingleBytes", "\x80\xA0\xFD\xFE\xFF",
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      DecodeCase{"LoneLeadByteAtEnd", "A\x95", "A\xEF\xBF\xBD"},
                      DecodeCase{"LeadByteBeforeBlankLeavesTheBlank", "\x81 x", "\xEF\xBF\xBD x"},
                      DecodeCase{"UndefinedPairLeavesItsSecondByte", "\x85\x40", "\xEF\xBF\xBD@"}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) {
      return std::string(param.param.name);
    });

// Both limit and end count bytes from the start of the text.
struct BoundaryCase {
  const char* name;
  std::string text;
  std::size_t limit;
  std::size_t end;
};

// The Windows platform cuts its strings and profile values with the shared
// rule.
class WholeCharacters : public ::testing::TestWithParam<BoundaryCase> {};

// The answer is the largest whole-character length within the limit, so it may be one byte less
// than the limit.
TEST_P(WholeCharacters, NeverEndsInsideADoubleByteCharacter) {
  EXPECT_EQ(cp932::WholeCharactersIn(GetParam().text, GetParam().limit), GetParam().end);
}

// The literal is split after \x5C because A and B are hexadecimal digits and would be read into
// the escape. With limit 1 the cut would fall between 95 and 5C, so the answer is 0; with limit 2
// the whole character fits.
INSTANTIATE_TEST_SUITE_P(Cases, WholeCharacters,
                         ::testing::Values(BoundaryCase{"InsideFirstCharacter",
                                                        "\x95\x5C"
                                                        "AB",
                                                        1, 0},
                                           BoundaryCase{"AfterFirstCharacter",
                                                        "\x95\x5C"
                                                        "AB",
                                                        2, 2},
                                           BoundaryCase{"InsideSecondCharacter", "A\x95\x5C", 2, 1},
                                           BoundaryCase{"LoneLeadByteAtEndIsOneCharacter", "A\x95",
                                                        2, 2},
                                           BoundaryCase{"LimitBeyondText", "AB", 5, 2},
                                           BoundaryCase{"ZeroLimit", "AB", 0, 0}),
                         [](const ::testing::TestParamInfo<BoundaryCase>& param) {
                           return std::string(param.param.name);
                         });

// One text goes from UTF-8 to UTF-16 to code page 932 and back, with each stage compared to
// written-out values, so two errors that cancel each other would still show.
TEST(WideConversions, KeepEveryCharacterBothWays) {
  const std::string utf8 = "表示 ｱ ① NORVELLA";
  const std::wstring wide = win32::Utf8ToWide(utf8);
  EXPECT_EQ(wide, L"\x8868\x793A \xFF71 \x2460 NORVELLA");
  EXPECT_EQ(win32::WideToUtf8(wide), utf8);
  const std::string narrow = win32::FromWide(wide);
  EXPECT_EQ(narrow, "\x95\x5C\x8E\xA6 \xB1 \x87\x40 NORVELLA");
  EXPECT_EQ(win32::ToWide(narrow), wide);
}

}  // namespace
