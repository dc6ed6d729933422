#include "platform/posix/string_loading.h"

#include <gtest/gtest.h>

#include <cstring>

#include "res/string_table.h"

namespace {

TEST(LoadTableString, CopiesWholeCharactersThatFit) {
  const StringTableEntry* title = FindStringTableEntry(57344);  // "NORVELLA " and katakana
  ASSERT_NE(title, nullptr);
  const std::string full(title->text, title->length);
  const int ascii = static_cast<int>(std::strlen("NORVELLA "));

  struct Row {
    int size;
    int copied;
  };
  const Row rows[] = {
      {title->length + 1, title->length},  // all of it
      {title->length + 10, title->length},
      {ascii + 1, ascii},      // exactly the single-byte part
      {ascii + 2, ascii},      // room for half a character: none of it
      {ascii + 3, ascii + 2},  // one double-byte character
      {1, 0},
  };
  for (const Row& row : rows) {
    std::vector<char> buffer(static_cast<std::size_t>(row.size) + 1, 'X');
    EXPECT_EQ(posix::LoadTableString(57344, buffer.data(), row.size), row.copied) << row.size;
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, static_cast<std::size_t>(row.copied)));
    EXPECT_EQ(buffer[static_cast<std::size_t>(row.size)], 'X') << "wrote past the buffer";
  }
}

TEST(LoadTableString, AnIdWithoutTextGivesAnEmptyBuffer) {
  char buffer[16] = "untouched";
  EXPECT_EQ(posix::LoadTableString(1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(posix::LoadTableString(1025, buffer, 0), 0);
  EXPECT_EQ(posix::LoadTableString(1025, nullptr, 16), 0);
}

}  // namespace
