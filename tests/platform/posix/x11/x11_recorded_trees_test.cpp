// The window search over window trees recorded from real window managers
// (tests/platform/posix/x11/trees, recorded by scripts/record-window-tree.py): every client
// that the recording put on the display is found by its title, minimised or
// not as it was, with its pop-up, as that window manager holds them; a
// withdrawn window is not found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/x11/x11_windows.h"
#include "tests/platform/posix/x11/x11_recorded_tree.h"
#include "tests/platform/posix/x11/x11_scripted_server.h"

namespace {

namespace fs = std::filesystem;

// The window managers the corpus is recorded under, each a file NAME.tree.
const char* const kRecordedManagers[] = {"none",     "openbox", "fluxbox", "icewm", "xfwm4",
                                         "metacity", "i3",      "mutter",  "kwin",  "sway"};

std::vector<std::string> TreeFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(NVKEYCTL_X11_TREES, error)) {
    if (entry.path().extension() == ".tree") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ManagerOf(const std::string& file) { return fs::path(file).stem().string(); }

class RecordedTreeTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::ifstream in(GetParam());
    ASSERT_TRUE(in) << GetParam();
    std::string error;
    ASSERT_TRUE(x11_recorded::ReadTree(in, &tree_, &error)) << error;
  }

  x11_recorded::Tree tree_;
};

TEST_P(RecordedTreeTest, EveryRecordedWindowIsFoundAsTheDisplayHeldIt) {
  // The recording put a window with a pop-up and the program's own box there.
  ASSERT_GE(tree_.expected.size(), 3u);
  ASSERT_TRUE(std::any_of(tree_.expected.begin(), tree_.expected.end(),
                          [](const x11_recorded::Expectation& e) { return e.popup != 0; }));
  x11_fake::ScriptedServer server(tree_.root);
  x11_recorded::Load(tree_, server);
  ASSERT_TRUE(server.Start());

  x11::X11Windows windows;
  for (const x11_recorded::Expectation& expected : tree_.expected) {
    SCOPED_TRACE(expected.title);
    EXPECT_EQ(windows.Find(expected.title), expected.client);
    EXPECT_EQ(windows.Title(expected.client), expected.title);
    EXPECT_EQ(windows.IsIconic(expected.client), expected.iconic);
    EXPECT_EQ(windows.LastActivePopup(expected.client),
              expected.popup != 0 ? expected.popup : expected.client);
  }
  // The toolkit's group leader bears the program's name: withdrawn, it is
  // no window of the desktop's.
  for (const std::string& title : tree_.absent) EXPECT_EQ(windows.Find(title), 0u) << title;
  EXPECT_EQ(windows.Find("A title on no window of the display"), 0u);
  EXPECT_TRUE(windows.Available());
  server.Stop();
  EXPECT_EQ(server.Connections(), 1);
}

TEST_P(RecordedTreeTest, TheScriptedServerAnswersTheRecordedMapStates) {
  // The replay is the recorded display: each window unmapped, unviewable
  // (mapped below an unmapped one) or viewable as the real server said.
  x11_fake::ScriptedServer server(tree_.root);
  x11_recorded::Load(tree_, server);
  for (const x11_recorded::WindowLine& window : tree_.windows) {
    EXPECT_EQ(server.MapState(window.id), window.mapState) << std::hex << window.id;
  }
  for (const x11_recorded::Expectation& expected : tree_.expected) {
    EXPECT_TRUE(
        std::any_of(tree_.windows.begin(), tree_.windows.end(),
                    [&](const x11_recorded::WindowLine& w) { return w.id == expected.client; }))
        << "no window " << std::hex << expected.client;
  }
}

// Each case is named after its window manager.
std::string CaseName(const ::testing::TestParamInfo<std::string>& tree) {
  std::string name = ManagerOf(tree.param);
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(X11Trees, RecordedTreeTest, ::testing::ValuesIn(TreeFiles()), CaseName);

TEST(RecordedTrees, TheCorpusHoldsEveryRecordedWindowManager) {
  std::vector<std::string> managers;
  for (const std::string& file : TreeFiles()) managers.push_back(ManagerOf(file));
  for (const char* manager : kRecordedManagers) {
    EXPECT_NE(std::find(managers.begin(), managers.end(), manager), managers.end()) << manager;
  }
}

}  // namespace
