#include "platform/posix/search/window_rules.h"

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
    EXPECT_EQ(posix::SameWindowTitle(row.a, row.b), row.same) << row.a << " / " << row.b;
  }
}

TEST(ShowActionOf, WindowsShowCommands) {
  using posix::ShowAction;
  struct Row {
    int command;
    ShowAction action;
  };
  const Row rows[] = {
      {0, ShowAction::hide},      // SW_HIDE
      {1, ShowAction::show},      // SW_SHOWNORMAL
      {2, ShowAction::minimise},  // SW_SHOWMINIMIZED
      {3, ShowAction::show},      // SW_SHOWMAXIMIZED
      {5, ShowAction::show},      // SW_SHOW
      {6, ShowAction::minimise},  // SW_MINIMIZE
      {7, ShowAction::minimise},  // SW_SHOWMINNOACTIVE
      {9, ShowAction::show},      // SW_RESTORE
  };
  for (const Row& row : rows)
    EXPECT_EQ(posix::ShowActionOf(row.command), row.action) << row.command;
}

}  // namespace
