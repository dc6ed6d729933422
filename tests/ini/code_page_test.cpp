// The characters the INI reader takes from code page 932 (ini/code_page.h):
// what it appends for a character, and the canonical form of a text.
#include "ini/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReaderCodePage, CharactersAndCanonicalForms) {
  std::string out;
  EXPECT_TRUE(ini::code_page::AppendFromUnicode(0x3042, out));
  EXPECT_FALSE(ini::code_page::AppendFromUnicode(0x00E9, out));
  EXPECT_FALSE(ini::code_page::AppendFromUnicode(0x0100, out));
  EXPECT_EQ(out,
            "\x82\xA0"
            "e?");
  // A lead byte before NUL stands alone, and becomes the default character.
  EXPECT_EQ(ini::code_page::Canonical(std::string("\x81\0x", 3)), std::string("\x81\x45\0x", 4));
  EXPECT_EQ(ini::code_page::Canonical("\xED\x40\x81"), "\xFA\x5C\x81\x45");
}

}  // namespace
