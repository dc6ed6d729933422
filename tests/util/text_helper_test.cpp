#include "util/text_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"
#include "tests/util/allocation_failures.h"

namespace {

Text Bytes(const std::string& bytes) {
  return Text(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::string Str(const Text& text) {
  return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// One step of a walk: the character delivered and the cursor after it.
using Step = std::pair<std::string, std::int16_t>;

// Walks the whole text; checks that the walk then stays ended.
std::vector<Step> Walk(TextHelper& helper) {
  std::vector<Step> steps;
  Text out("stale");
  // The answer ends the loop, not the cursor or an empty `out`, so a call that delivers nothing
  // never becomes a step.
  for (std::int16_t more = helper.FirstChar(out); more != 0; more = helper.NextChar(out)) {
    steps.emplace_back(Str(out), helper.cursor);
  }
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(helper.cursor, -1);
  // Filled again so that the next check shows NextChar emptying `out` itself, even on a walk that
  // had already ended.
  out = "stale";
  EXPECT_EQ(helper.NextChar(out), 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(helper.cursor, -1);
  return steps;
}

TEST(TextHelperWalk, DeliversWholeCharactersAndWhereTheCursorStands) {
  TestPlatform platform;
  struct Case {
    const char* name;
    std::string text;
    std::vector<Step> steps;
  };
  // The cursor is the byte offset just after the delivered character: in "ab\x95\x5c" the pair
  // fills bytes 2 and 3, so the cursor goes 1, 2, 4. A lead byte without a trail byte ends the
  // walk undelivered.
  const Case cases[] = {
      {"empty", "", {}},
      {"single and double-byte", "ab\x95\x5c", {{"a", 1}, {"b", 2}, {"\x95\x5c", 4}}},
      {"lone lead byte at the end", "a\x95", {{"a", 1}}},
      {"lone lead byte alone", "\x95", {}},
      // The trail byte may itself lie in the lead-byte range.
      {"trail in the lead range", "\x95\x95\x5c", {{"\x95\x95", 2}, {"\\", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextHelper helper;
    helper.SetText(Bytes(c.text));
    EXPECT_EQ(Walk(helper), c.steps);
  }
}

TEST(TextHelperWalk, NewHelperIsIdleAndARestoredCursorRepeatsACharacter) {
  TestPlatform platform;
  TextHelper helper;
  EXPECT_TRUE(helper.IsEmpty());
  EXPECT_EQ(helper.cursor, -1);
  EXPECT_EQ(helper.numberBufferSize, 32);
  Text out("stale");
  EXPECT_EQ(helper.NextChar(out), 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(helper.cursor, -1);

  // The literal is split because a hex escape takes in every hex digit that follows: "\x5cb" would
  // be one escape.
  helper.SetText(
      Bytes("a\x95\x5c"
            "b"));
  ASSERT_EQ(helper.FirstChar(out), 1);
  // Cursor 1 stands in front of the pair at bytes 1 and 2. Putting it back is enough to have the
  // pair delivered again, with the cursor at 3 as before.
  const std::int16_t saved = helper.cursor;
  ASSERT_EQ(helper.NextChar(out), 1);
  EXPECT_EQ(Str(out), "\x95\x5c");
  helper.cursor = saved;
  ASSERT_EQ(helper.NextChar(out), 1);
  EXPECT_EQ(Str(out), "\x95\x5c");
  EXPECT_EQ(helper.cursor, 3);
}

// A position is 16 bits: the walk follows a text up to byte 32766 and ends
// in front of a character that would end past position 32767.
TEST(TextHelperWalk, LongTextsEndTheWalkBeforePositionsWrap) {
  TestPlatform platform;
  struct Case {
    const char* name;
    std::string text;
    std::int32_t bytesDelivered;
    std::int16_t lastCursor;
  };
  const std::string dbcs = "\x95\x5c";
  // The two double-byte cases differ by one letter. After 32765 letters the pair ends at 32767,
  // the largest 16-bit position, and is delivered; after 32766 it would end at 32768, so the walk
  // stops with the cursor at 32766.
  const Case cases[] = {
      {"32767 bytes, walked whole", std::string(32767, 'a'), 32767, 32767},
      {"40000 bytes", std::string(40000, 'a'), 32767, 32767},
      {"double-byte ending at 32767", std::string(32765, 'a') + dbcs + "bbb", 32767, 32767},
      {"double-byte across 32767", std::string(32766, 'a') + dbcs + "bbb", 32766, 32766},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextHelper helper;
    helper.SetText(Bytes(c.text));
    const std::vector<Step> steps = Walk(helper);
    std::int32_t bytes = 0;
    std::int16_t previous = 0;
    for (const Step& step : steps) {
      bytes += static_cast<std::int32_t>(step.first.size());
      ASSERT_GT(step.second, previous);  // never wraps, never stands still
      previous = step.second;
    }
    EXPECT_EQ(bytes, c.bytesDelivered);
    // Stops here on an empty walk, since back() needs at least one step.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().second, c.lastCursor);
  }
}

TEST(TextHelperSearch, FindsWholeCharactersWithinStartAndLimit) {
  TestPlatform platform;
  // `first` and `last` are the byte offsets where the match begins, or -1 for none; a `limit` of
  // -1 sets no limit. The cursors differ because FindChar stops right after its match, while
  // FindLastChar reads on to the limit or the end of the text.
  struct Case {
    const char* name;
    std::string text;
    std::string what;
    std::int16_t start;
    std::int16_t limit;
    std::int16_t first;
    std::int16_t cursorAfterFirst;
    std::int16_t last;
    std::int16_t cursorAfterLast;
  };
  // A character counts only if it ends at or before the limit, but the one that crosses it has
  // been read by then. With limit 2 in "\\\x95\x5c\\" the backslash at 0 matches, the pair ends at
  // 3, and FindLastChar stops with the cursor at 3. Running off the end leaves -1 instead. A start
  // inside a pair does not split it: in "AB\x95\x5c\\" start 3 falls on the trail byte 0x5C, yet
  // the match is at 4.
  const Case cases[] = {
      {"no blank", "ABC", " ", 0, -1, -1, -1, -1, -1},
      {"blank first", " AB", " ", 0, -1, 0, 1, 0, -1},
      {"trail 0x5C is no backslash", "D:\\A\\\x95\x5c", "\\", 0, -1, 2, 3, 4, -1},
      {"double-byte what", "A\x95\x5c", "\x95\x5c", 0, -1, 1, 3, 1, -1},
      {"lead byte alone never matches", "A\x95\x5c", "\x95", 0, -1, -1, -1, -1, -1},
      {"trail byte alone never matches", "A\x95\x5c", "\\", 0, -1, -1, -1, -1, -1},
      {"two single-byte characters", "ABAB", "AB", 0, -1, -1, -1, -1, -1},
      {"empty text", "", "\\", 0, -1, -1, -1, -1, -1},
      {"limit 0", "A\\B", "\\", 0, 0, -1, 1, -1, 1},
      {"limit inside a double-byte character", "\\\x95\x5c\\", "\\", 0, 2, 0, 1, 0, 3},
      {"double-byte cut by the limit", "\x95\x5c\\", "\x95\x5c", 0, 1, -1, 2, -1, 2},
      {"double-byte ending at the limit", "\x95\x5c\\", "\x95\x5c", 0, 2, 0, 2, 0, 3},
      {"character ending exactly at the limit", "AB\\", "\\", 0, 3, 2, 3, 2, -1},
      {"limit beyond the length", "A\\B\\", "\\", 0, 99, 1, 2, 3, -1},
      {"start 3", "\\AB\\C\\", "\\", 3, -1, 3, 4, 5, -1},
      {"double-byte at 2 stepped over whole", "AB\x95\x5c\\", "\\", 3, -1, 4, 5, 4, -1},
      {"last match kept", "A.B.CD", ".", 0, -1, 1, 2, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextHelper helper;
    helper.SetText(Bytes(c.text));
    EXPECT_EQ(helper.FindChar(Bytes(c.what), c.start, c.limit), c.first);
    EXPECT_EQ(helper.cursor, c.cursorAfterFirst);
    // Runs on the same helper after FindChar has moved the cursor, so the expected offsets also
    // show that a search does not begin at the cursor.
    EXPECT_EQ(helper.FindLastChar(Bytes(c.what), c.start, c.limit), c.last);
    EXPECT_EQ(helper.cursor, c.cursorAfterLast);
    EXPECT_EQ(Str(helper), c.text);
  }
}

TEST(TextHelperSearch, EmptyWhatLeavesTheCursor) {
  TestPlatform platform;
  TextHelper helper;
  helper.SetText("A\\B");
  Text out;
  helper.FirstChar(out);
  // An empty `what` is answered without a walk: the cursor stays at 1, where a failed search
  // through the whole text would leave -1.
  EXPECT_EQ(helper.FindChar(Text(), 0, -1), -1);
  EXPECT_EQ(helper.FindLastChar(Text(), 0, -1), -1);
  EXPECT_EQ(helper.cursor, 1);
}

TEST(TextHelperSearch, LongTextIsSearchedAsFarAsPositionsReach) {
  TestPlatform platform;
  std::string text(40000, 'a');
  text[100] = '\\';
  // Offset 35000 does not fit a 16-bit position, so this backslash is out of reach: the last match
  // stays 100, and a search from 101 finds nothing.
  text[35000] = '\\';
  TextHelper helper;
  helper.SetText(Bytes(text));
  EXPECT_EQ(helper.FindChar("\\", 0, -1), 100);
  EXPECT_EQ(helper.FindLastChar("\\", 0, -1), 100);
  EXPECT_EQ(helper.FindChar("\\", 101, -1), -1);
}

TEST(TextHelperNumbers, SetNumberWritesDecimalAndEndsTheWalk) {
  TestPlatform platform;
  struct Case {
    std::int16_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"}, {31, "31"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A copied number buffer size too small for the value must not cut it.
    for (std::int16_t bufferSize : {std::int16_t{32}, std::int16_t{1}}) {
      TextHelper source;
      source.numberBufferSize = bufferSize;
      TextHelper helper;
      helper.CopyFrom(source);
      helper.SetText("xyz");
      Text out;
      // Puts the cursor at 1, so that the -1 expected below must come from SetNumber ending the
      // walk.
      helper.FirstChar(out);
      helper.SetNumber(c.value);
      EXPECT_STREQ(helper.GetString(), c.text);
      EXPECT_EQ(helper.cursor, -1);
      EXPECT_EQ(helper.numberBufferSize, bufferSize);
    }
  }
}

TEST(TextHelperNumbers, ToLongReadsSignAndDigitsAndWraps) {
  TestPlatform platform;
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Leading blanks and tabs are skipped, one sign is taken, and digits are read up to the first
  // other character; without digits the value is 0. Larger numbers wrap modulo 2^32: 4294967297
  // gives 1, and 99999999999 less 23 times 4294967296 gives 1215752191.
  const Case cases[] = {
      {" \t-123", -123},
      {"+42", 42},
      {"12ab", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"--5", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},
      {"4294967297", 1},
      {"99999999999", static_cast<std::int32_t>(99999999999LL % 4294967296LL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextHelper helper;
    helper.SetText(c.text);
    EXPECT_EQ(helper.ToLong(), c.value);
  }
}

TEST(TextHelperCopy, CopyContinuesTheWalkWhereItsSourceStood) {
  TestPlatform platform;
  TextHelper source;
  source.SetText(Bytes("ab\x95\x5c"));
  source.numberBufferSize = 7;
  Text out;
  source.FirstChar(out);
  TextHelper copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.cursor, 1);
  EXPECT_EQ(copy.numberBufferSize, 7);
  // The copy took over cursor 1 and goes on to "b" alone; the source's own cursor must not move
  // with it.
  ASSERT_EQ(copy.NextChar(out), 1);
  EXPECT_EQ(Str(out), "b");
  EXPECT_EQ(source.cursor, 1);
}

// Each operation that fills a text empties it when an allocation fails, and
// the memory exception passes on.
TEST(TextHelperFailures, FilledTextsAreEmptiedAndTheExceptionPasses) {
  TestPlatform platform;
  TextHelper helper;
  TextHelper source;
  Text out;
  const Text newText(Bytes("new text \x95\x5c that grows"));
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> operation;
    std::function<void()> afterFailure;
    std::function<void()> afterSuccess;
  };
  // The lambdas capture the locals by reference, so every case works on the same helper and `out`,
  // and `prepare` has to undo what an earlier run left there.
  const auto resetHelper = [&] {
    helper.SetText("old text");
    out = "stale";
  };
  const Case cases[] = {
      {"SetText", resetHelper, [&] { helper.SetText(newText); },
       [&] { EXPECT_TRUE(helper.IsEmpty()); }, [&] { EXPECT_EQ(helper, newText); }},
      {"SetNumber", resetHelper, [&] { helper.SetNumber(-32768); },
       [&] { EXPECT_TRUE(helper.IsEmpty()); }, [&] { EXPECT_STREQ(helper.GetString(), "-32768"); }},
      {"CopyFrom",
       [&] {
         resetHelper();
         source.SetText(newText);
         source.numberBufferSize = 9;
         source.FirstChar(out);
       },
       [&] { helper.CopyFrom(source); },
       [&] {
         // Only the text is lost: the source's cursor and buffer size have been taken over even
         // though the copy failed.
         EXPECT_TRUE(helper.IsEmpty());
         EXPECT_EQ(helper.cursor, 1);
         EXPECT_EQ(helper.numberBufferSize, 9);
       },
       [&] { EXPECT_EQ(helper, newText); }},
      // `out` reuses its buffer, so the walk allocates only when a character
      // does not fit what `out` already holds.
      {"FirstChar",
       [&] {
         helper.SetText(
             Bytes("\x95\x5c"
                   "a"));
         out.Empty();  // a buffer of one byte, too small for the character
         out = "x";
       },
       [&] { helper.FirstChar(out); }, [&] { EXPECT_TRUE(out.IsEmpty()); },
       [&] { EXPECT_EQ(Str(out), "\x95\x5c"); }},
      {"NextChar",
       [&] {
         helper.SetText(Bytes("a\x95\x5c"));
         // Leaves `out` holding the single byte "a", so the two-byte character that follows does
         // not fit and NextChar has to allocate.
         out.Empty();
         helper.FirstChar(out);
       },
       [&] { helper.NextChar(out); }, [&] { EXPECT_TRUE(out.IsEmpty()); },
       [&] { EXPECT_EQ(Str(out), "\x95\x5c"); }},
      {"FindLastChar", resetHelper, [&] { EXPECT_EQ(helper.FindLastChar("t", 0, -1), 7); },
       [&] { EXPECT_STREQ(helper.GetString(), "old text"); },
       [&] { EXPECT_STREQ(helper.GetString(), "old text"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requires at least 1, so that an operation in which no allocation failed cannot pass
    // untested.
    EXPECT_GE(FailEachAllocation(c.prepare, c.operation, c.afterFailure), 1);
    c.afterSuccess();
  }
}

}  // namespace
