// Code page 932 to and from Unicode (cp932/unicode.h), on the cases that
// make each rule: single bytes, unassigned pairs, characters with more than
// one form, best fits. The INI library's differential test compares the
// tables whole with Windows' conversions.
#include "cp932/unicode.h"

#include <gtest/gtest.h>

namespace {

using cp932::Substitutes;

TEST(CodePage932, SingleBytes) {
  EXPECT_EQ(cp932::ByteToUnicode('A'), u'A');
  EXPECT_EQ(cp932::ByteToUnicode(0x80), 0x0080);
  EXPECT_EQ(cp932::ByteToUnicode(0xA0), 0xF8F0);
  EXPECT_EQ(cp932::ByteToUnicode(0xA1), 0xFF61);
  EXPECT_EQ(cp932::ByteToUnicode(0xDF), 0xFF9F);
  EXPECT_EQ(cp932::ByteToUnicode(0xFD), 0xF8F1);
  EXPECT_EQ(cp932::ByteToUnicode(0xFF), 0xF8F3);
  EXPECT_EQ(cp932::ByteToUnicode(0x81), cp932::kDefaultCharacter);  // a lead byte alone
}

TEST(CodePage932, Pairs) {
  EXPECT_EQ(cp932::PairToUnicode(0x82, 0xA0), 0x3042);
  EXPECT_EQ(cp932::PairToUnicode(0x81, 0x45), 0x30FB);
  EXPECT_EQ(cp932::PairToUnicode(0x81, 0x5C), 0x2015);  // a trail byte equal to '\'
  EXPECT_EQ(cp932::PairToUnicode(0x81, 0x7F), cp932::kDefaultCharacter);
  EXPECT_EQ(cp932::PairToUnicode(0x81, 0x0A), cp932::kDefaultCharacter);
  EXPECT_EQ(cp932::PairToUnicode(0x85, 0x40), cp932::kDefaultCharacter);
  EXPECT_EQ(cp932::PairToUnicode(0xF0, 0x40), 0xE000);                    // the user-defined rows
  EXPECT_EQ(cp932::PairToUnicode(0x41, 0x41), cp932::kDefaultCharacter);  // no lead byte
}

TEST(CodePage932, CanonicalForms) {
  EXPECT_EQ(cp932::CanonicalPair(0x82, 0xA0), 0x82A0);
  EXPECT_EQ(cp932::CanonicalPair(0x85, 0x40), cp932::kDefaultCharacterForm);  // unassigned
  EXPECT_EQ(cp932::CanonicalPair(0x87, 0x90), 0x81E0);  // NEC row 13 into JIS X 0208
  EXPECT_EQ(cp932::CanonicalPair(0xED, 0x40), 0xFA5C);  // NEC-selected IBM into IBM
  EXPECT_EQ(cp932::CanonicalPair(0xFA, 0x54), 0x81CA);  // IBM into JIS X 0208
  EXPECT_EQ(cp932::CanonicalPair(0xFA, 0x5C), 0xFA5C);
}

TEST(CodePage932, FromUnicode) {
  EXPECT_EQ(cp932::FromUnicode(U'\0', Substitutes::kNone), 0);
  EXPECT_EQ(cp932::FromUnicode(0x3042, Substitutes::kNone), 0x82A0);
  EXPECT_EQ(cp932::FromUnicode(0xFF61, Substitutes::kNone), 0xA1);
  EXPECT_EQ(cp932::FromUnicode(0x2252, Substitutes::kNone), 0x81E0);  // the preferred form
  EXPECT_EQ(cp932::FromUnicode(0x00A5, Substitutes::kNone), cp932::kNoForm);
  EXPECT_EQ(cp932::FromUnicode(0x00A5, Substitutes::kBestFit), 0x5C);
  EXPECT_EQ(cp932::FromUnicode(0x00E9, Substitutes::kBestFit), 'e');
  EXPECT_EQ(cp932::FromUnicode(0x0100, Substitutes::kBestFit), cp932::kNoForm);
  EXPECT_EQ(cp932::FromUnicode(0x1F600, Substitutes::kBestFit), cp932::kNoForm);
}

}  // namespace
