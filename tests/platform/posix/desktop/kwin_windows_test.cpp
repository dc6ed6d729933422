#include "platform/posix/desktop/kwin_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktop::KWinWindows;

TEST(KWinWindowsTest, TextsComeBackAsTheScriptsEncodedThem) {
  const struct {
    const char* encoded;
    bool read;
    std::string text;
  } cases[] = {
      {"NVKeyCtl", true, "NVKeyCtl"},
      {"NORVELLA%20%E3%82%BB%E3%83%83%E3%83%88", true,
       "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88"},
      {"%7bfd8a-49%7D", true, "{fd8a-49}"},
      {"", true, ""},
      {"%", false, ""},
      {"%4", false, ""},
      {"a%4g", false, ""},
      {"%%41", false, ""},
  };
  for (const auto& c : cases) {
    std::string text = "unchanged";
    EXPECT_EQ(KWinWindows::Decode(c.encoded, &text), c.read) << c.encoded;
    if (c.read) {
      EXPECT_EQ(text, c.text) << c.encoded;
    }
  }
  // What goes into a script's literal holds nothing but escapes, and comes
  // back whole, whatever it held.
  const std::string id = std::string("{a\"b\\c}\n") + '\0' + "\xFF";
  const std::string encoded = KWinWindows::Encode(id);
  EXPECT_EQ(encoded.find_first_not_of("%0123456789ABCDEF"), std::string::npos) << encoded;
  std::string decoded;
  ASSERT_TRUE(KWinWindows::Decode(encoded, &decoded));
  EXPECT_EQ(decoded, id);
}

TEST(KWinWindowsTest, TheListHoldsTheLinesInForm) {
  const std::string report =
      "%7B1%7D NVKeyCtl 0 1 \n"
      "%7B2%7D Pop%20up 1 0 %7B1%7D\n"
      "\n"
      "%7B3%7D too few 0\n"
      "%7B4%7D flag 2 0 \n"
      "%7B5%7D bad%escape 0 0 \n"
      " no%20id 0 0 \n"
      "%7B6%7D last 0 0 %7B1%7D";
  const std::vector<KWinWindows::Window> windows = KWinWindows::ReadList(report);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].id, "{1}");
  EXPECT_EQ(windows[0].title, "NVKeyCtl");
  EXPECT_FALSE(windows[0].minimized);
  EXPECT_TRUE(windows[0].active);
  EXPECT_EQ(windows[0].transientFor, "");
  EXPECT_EQ(windows[1].title, "Pop up");
  EXPECT_TRUE(windows[1].minimized);
  EXPECT_EQ(windows[1].transientFor, "{1}");
  EXPECT_EQ(windows[2].title, "last");
  EXPECT_TRUE(KWinWindows::ReadList("").empty());
}

TEST(KWinWindowsTest, TheLastActivePopUpIsTheActiveTransientElseTheLastShown) {
  const auto window = [](const char* id, const char* owner, bool minimized, bool active) {
    return KWinWindows::Window{id, id, minimized, active, owner};
  };
  const struct {
    const char* what;
    std::vector<KWinWindows::Window> windows;
    KWinWindows::Id popup;
  } cases[] = {
      {"no transient", {window("a", "", false, false), window("b", "", false, true)}, 1},
      {"the last shown transient",
       {window("a", "", false, false), window("p", "a", false, false),
        window("q", "a", false, false), window("r", "a", true, false)},
       3},
      {"the active transient",
       {window("a", "", false, false), window("p", "a", false, true),
        window("q", "a", false, false)},
       2},
      {"another window's transient",
       {window("a", "", false, false), window("b", "", false, false),
        window("p", "b", false, true)},
       1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KWinWindows::LastActivePopupIn(c.windows, 1), c.popup) << c.what;
  }
  EXPECT_EQ(KWinWindows::LastActivePopupIn({}, 4), 4u);
}

}  // namespace
