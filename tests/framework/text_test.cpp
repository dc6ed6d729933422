/*
 * Checks a byte string whose lengths and positions count bytes while searches respect two-byte
 * characters; each test sets up its platform before any text.
 */
#include "framework/text.h"

#include <gtest/gtest.h>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"

namespace {

TEST(Text, GrowsAndKeepsItsBytes) {
  TestPlatform platform;
  Text text("ab");
  text += "cd";
  text += Text("\x95\x5c", 2);
  EXPECT_EQ(text.GetLength(), 6);
  EXPECT_STREQ(text.GetString(), "abcd\x95\x5c");
  EXPECT_EQ(text.Left(3), Text("abc"));
  // A count beyond the six bytes held yields the whole text.
  EXPECT_EQ(text.Left(99), text);
  EXPECT_EQ(text.Mid(4), Text("\x95\x5c"));
  EXPECT_TRUE(text.Mid(6).IsEmpty());
  text.Empty();
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_STREQ(text.GetString(), "");
}

TEST(Text, FindStepsByWholeCharacters) {
  TestPlatform platform;
  // The trail byte 0x5C of 0x95 0x5C is not a backslash.
  EXPECT_EQ(Text("\x95\\A\\").Find("\\"), 3);
  // A plain byte search would answer 1 here.
  EXPECT_EQ(Text("\x95\x5c").Find("\\"), -1);
  EXPECT_EQ(Text("C:\\X").Find(":"), 1);
  EXPECT_EQ(Text("abc").Find("d"), -1);
  EXPECT_EQ(Text("abc").Find("bc"), 1);
}

TEST(Text, RunningOutOfMemoryRaisesAndKeepsTheText) {
  TestPlatform platform;
  Text text("keep");
  // Set after "keep" is stored, so the failure strikes the append's growth to 37 bytes, not the
  // construction.
  TestPlatform::FailAllocationAt(1);
  EXPECT_THROW(text += "-this-grows-past-the-first-buffer", CMemoryException);
  EXPECT_STREQ(text.GetString(), "keep");
}

}  // namespace
