#include "platform/posix/desktop/x11_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(SameWindowTitle, WholeTitlesWithAsciiCaseIgnored) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  const Row rows[] = {
      {"NVKeyCtl", "NVKeyCtl", true},
      {"NVKeyCtl", "nvkeyctl", true},
      {"NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88",
       "norvella \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88", true},
      {"NVKeyCtl", "NVKeyCtl ", false},
      {"NVKeyCtl", "NVKey", false},
      {"", "", true},
      {"", "NVKeyCtl", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: only ASCII letters fold
      {"[", "{", false},                // 0x5B and 0x7B differ by the case bit but are no letters
  };
  for (const Row& row : rows) {
    EXPECT_EQ(desktop::SameWindowTitle(row.a, row.b), row.same) << row.a << " / " << row.b;
  }
}

}  // namespace
