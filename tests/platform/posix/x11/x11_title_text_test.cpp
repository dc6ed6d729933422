#include "platform/posix/x11/x11_title_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using x11::TitleEncoding;
using x11::TitleToUtf8;

// NORVELLA セットアップ, the application title, in UTF-8.
const std::string kTitle =
    "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97";
// セットアップ in JIS X 0208 (row 5, the katakana), without the high bits.
const std::string kJisKatakana = "\x25\x3B\x25\x43\x25\x48\x25\x22\x25\x43\x25\x57";
const std::string kReplacement = "\xEF\xBF\xBD";

std::string HighBits(std::string text) {
  for (char& c : text) c = static_cast<char>(c | 0x80);
  return text;
}

TEST(TitleToUtf8, CompoundTextReadsTheSetsAProgramsTitleCanComeFrom) {
  struct Row {
    const char* what;
    std::string compound;
    std::string utf8;
  };
  const Row rows[] = {
      {"ASCII", "NVKeyCtl", "NVKeyCtl"},
      {"JIS X 0208 on the right, as Xlib writes it in a Japanese locale",
       "NORVELLA \x1B$)B" + HighBits(kJisKatakana), kTitle},
      {"JIS X 0208 on the left, as Xlib writes it in a UTF-8 locale",
       "NORVELLA \x1B$(B" + kJisKatakana + "\x1B(B", kTitle},
      {"the Latin-1 right half, the default", "caf\xE9", "caf\xC3\xA9"},
      {"Latin-1 designated again after JIS X 0208", "\x1B$)B\xA5\xA2\x1B-A\xE9",
       "\xE3\x82\xA2\xC3\xA9"},
      {"JIS X 0201 katakana (half-width)", "\x1B)I\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},
      {"JIS X 0201 Roman: the yen sign and overline", "\x1B(J\\~a",
       "\xC2\xA5\xE2\x80\xBE"
       "a"},
      {"a kanji (row 16 and beyond: 0x3021 is 亜)", "\x1B$(B\x30\x21", "\xE4\xBA\x9C"},
      {"a code of no character", "\x1B$(B\x29\x21", kReplacement},
      {"half a character at the end", "\x1B$(B\x25", kReplacement},
      {"another 94x94 set (GB 2312) holds nothing of ours", "\x1B$(A\x30\x21", kReplacement},
      {"another 96 set (Latin-2)", "\x1B-B\xE9", kReplacement},
      {"an extended segment is skipped whole",
       "a\x1B%/1\x80\x89"
       "big5-0\x02\xA4\x40"
       "b",
       "a" + kReplacement + "b"},
      {"the direction of the text changes no character",
       "\x9B"
       "1]ab\x9B]",
       "ab"},
      {"a control character a title cannot hold",
       "a\x07"
       "b",
       "a" + kReplacement + "b"},
      {"an escape cut short", "a\x1B$", "a" + kReplacement},
      {"text after an extended segment", "\x1B%/1\x80\x81xb", kReplacement + "b"},
      {"right-to-left text",
       "\x9B"
       "2]ab\x9B]",
       "ab"},
      {"the version of the form, first", "\x1B# 0ab", "ab"},
      {"tab and line feed", "a\tb\nc", "a\tb\nc"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TitleToUtf8(TitleEncoding::compoundText, row.compound), row.utf8) << row.what;
  }
}

TEST(TitleToUtf8, CompoundTextThatBreaksTheFormEqualsNoTitle) {
  // Each would read "NVKeyCtl" if what breaks the form were skipped.
  struct Row {
    const char* what;
    std::string compound;
  };
  const Row rows[] = {
      {"an escape the form does not define",
       "NVKey\x1B"
       "CCtl"},
      {"a set of 96 designated to the left half", "\x1B,ANVKeyCtl"},
      {"a control sequence other than a direction",
       "NVKey\x9B"
       "1mCtl"},
      {"a direction with another parameter",
       "NVKey\x9B"
       "3]Ctl"},
      {"an extended segment cut short", "NVKeyCtl\x1B%/1"},
      {"an extended segment without its length", "NVKey\x1B%/1Ctl"},
      {"an extended segment of no defined kind",
       "NVKey\x1B%/9\x80\x80"
       "Ctl"},
      {"a version that forbids ignoring its extensions", "\x1B# 1NVKeyCtl"},
      {"a version not at the start", "NVKey\x1B# 0Ctl"},
  };
  for (const Row& row : rows) {
    const std::string utf8 = TitleToUtf8(TitleEncoding::compoundText, row.compound);
    EXPECT_NE(utf8.find(kReplacement), std::string::npos) << row.what << ": " << utf8;
  }
}

TEST(TitleToUtf8, StringIsLatin1AndUtf8StringIsTakenAsItIs) {
  EXPECT_EQ(TitleToUtf8(TitleEncoding::latin1, "A\xD7\x01"), "A\xC3\x97\x01");
  EXPECT_EQ(TitleToUtf8(TitleEncoding::utf8, kTitle), kTitle);
}

}  // namespace
