// The window search and activation against a scripted X server: what a real
// server rarely does (windows that vanish, hostile or slow answers) and what
// a test cannot see on one (the requests sent).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/posix/io/wait_budget.h"
#include "platform/posix/x11/x11_windows.h"
#include "tests/platform/posix/x11/x11_scripted_server.h"

namespace {

using x11_fake::ScriptedServer;

// NORVELLA セットアップ in UTF-8, and in compound text as Xlib writes it in
// a Japanese locale (JIS X 0208 on the right half).
const std::string kTitle =
    "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97";
const std::string kCompoundTitle =
    "NORVELLA \x1B$)B\xA5\xBB\xA5\xC3\xA5\xC8\xA5\xA2\xA5\xC3\xA5\xD7";

class X11SearchTest : public ::testing::Test {
 protected:
  void TearDown() override { server_.Stop(); }

  ScriptedServer server_;
};

TEST_F(X11SearchTest, ACompoundTextTitleIsReadOnTheOneConnection) {
  server_.AddWindow(0x400001, ScriptedServer::kRoot);
  server_.SetProperty(0x400001, "WM_NAME", "COMPOUND_TEXT", kCompoundTitle);
  // A window that closed between the listing and the questions about it.
  server_.AddWindow(0x400002, ScriptedServer::kRoot);
  server_.Vanish(0x400002);
  ASSERT_TRUE(server_.Start());

  x11::X11Windows windows;
  EXPECT_EQ(windows.Find(kTitle), 0x400001u);
  EXPECT_TRUE(windows.Available());
  server_.Stop();
  EXPECT_EQ(server_.Connections(), 1);
}

TEST_F(X11SearchTest, ANetWmNameOfAnotherTypeIsNoneAndWmNameIsTheTitle) {
  // One window on the root, one framed a level down (its title is asked
  // once the walk has found it): each with a _NET_WM_NAME of type STRING.
  server_.AddWindow(0x400001, ScriptedServer::kRoot);
  server_.SetProperty(0x400001, "_NET_WM_NAME", "STRING", "Other");
  server_.SetProperty(0x400001, "WM_NAME", "STRING", "NVKeyCtl");
  server_.AddWindow(0x400002, ScriptedServer::kRoot);
  server_.AddWindow(0x400003, 0x400002);
  server_.SetProperty(0x400003, "WM_STATE", "WM_STATE", x11_fake::Items32({1, 0}), 32);
  server_.SetProperty(0x400003, "_NET_WM_NAME", "COMPOUND_TEXT", "Other");
  server_.SetProperty(0x400003, "WM_NAME", "STRING", "Editor");
  ASSERT_TRUE(server_.Start());

  x11::X11Windows windows;
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0x400001u);
  EXPECT_EQ(windows.Find("Editor"), 0x400003u);
  EXPECT_EQ(windows.Find("Other"), 0u);
}

TEST_F(X11SearchTest, AParentLoopThatNeverReachesTheRootIsNotClimbedForEver) {
  // 0x400001's parent is 0x400002, whose parent is 0x400001 again.
  server_.AddWindow(0x400001, 0x400002);
  server_.AddWindow(0x400002, 0x400001);
  ASSERT_TRUE(server_.Start());

  x11::X11Windows windows;
  windows.BringToTop(0x400001);
  EXPECT_TRUE(windows.Available());
  server_.Stop();
  // The window itself is raised, and the climb stopped.
  EXPECT_EQ(server_.Count(12), 1u);    // ConfigureWindow
  EXPECT_LT(server_.Count(15), 100u);  // QueryTree
}

TEST_F(X11SearchTest, AListedClientWhoseParentsNeverReachTheRootIsNotClimbedForEver) {
  // A window manager lists two clients: one framed two windows deep, and
  // one whose parents loop (0x400011 and 0x400012 hold each other).
  server_.AddWindow(0x400001, ScriptedServer::kRoot);
  server_.AddWindow(0x400002, 0x400001);
  server_.AddWindow(0x400003, 0x400002);
  server_.SetProperty(0x400003, "WM_STATE", "WM_STATE", x11_fake::Items32({1, 0}), 32);
  server_.SetProperty(0x400003, "WM_NAME", "STRING", "NVKeyCtl");
  server_.AddWindow(0x400011, 0x400012);
  server_.AddWindow(0x400012, 0x400011);
  server_.SetProperty(0x400011, "WM_STATE", "WM_STATE", x11_fake::Items32({1, 0}), 32);
  server_.SetProperty(0x400011, "WM_NAME", "STRING", "Loop");
  server_.SetProperty(ScriptedServer::kRoot, "_NET_CLIENT_LIST", "WINDOW",
                      x11_fake::Items32({0x400011, 0x400003}), 32);
  ASSERT_TRUE(server_.Start());

  x11::X11Windows windows;
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0x400003u);
  EXPECT_EQ(windows.Find("Loop"), 0u);
  EXPECT_TRUE(windows.Available());
  server_.Stop();
  EXPECT_LT(server_.Count(15), 100u);  // QueryTree
}

TEST_F(X11SearchTest, BringingForwardSaysWhetherTheDisplayTookIt) {
  server_.AddWindow(0x400001, ScriptedServer::kRoot);
  ASSERT_TRUE(server_.Start());
  {
    x11::X11Windows windows;
    EXPECT_TRUE(windows.BringToTop(0x400001));
    // A window that has gone is an answer of the display's too.
    EXPECT_TRUE(windows.BringToTop(0x400099));
  }
  server_.Stop();
  // A display that hangs up when the window is raised took nothing.
  server_.HangUpOn(12);  // ConfigureWindow
  ASSERT_TRUE(server_.Start());
  x11::X11Windows windows;
  EXPECT_FALSE(windows.BringToTop(0x400001));
  EXPECT_FALSE(windows.Available());
}

TEST_F(X11SearchTest, AFrameTheWindowManagerDoesNotStackIsLeftForItToRaise) {
  // A window manager, and a client in a frame of its: the frame raised
  // with the client where the window manager stacks it, left for the
  // window manager to raise where the frame is override-redirect (i3's),
  // and raised where no window manager runs.
  struct Row {
    bool windowManager;
    bool frameOverrides;
    std::size_t frameRaises;
  };
  const Row rows[] = {{true, false, 1}, {true, true, 0}, {false, true, 1}};
  for (const Row& row : rows) {
    ScriptedServer server;
    if (row.windowManager) {
      server.AddWindow(0x500000, ScriptedServer::kRoot);
      server.SetProperty(ScriptedServer::kRoot, "_NET_SUPPORTING_WM_CHECK", "WINDOW",
                         x11_fake::Items32({0x500000}), 32);
      server.SetProperty(0x500000, "_NET_SUPPORTING_WM_CHECK", "WINDOW",
                         x11_fake::Items32({0x500000}), 32);
    }
    server.AddWindow(0x600000, ScriptedServer::kRoot).overrideRedirect = row.frameOverrides;
    server.AddWindow(0x600001, 0x600000);
    ASSERT_TRUE(server.Start());
    {
      x11::X11Windows windows;
      EXPECT_TRUE(windows.BringToTop(0x600001));
    }
    server.Stop();
    std::size_t frameRaises = 0;
    std::size_t clientRaises = 0;
    for (const std::string& request : server.Requests()) {
      if (static_cast<unsigned char>(request[0]) != 12) continue;  // ConfigureWindow
      frameRaises += x11::bytes::Get32(request, 4) == 0x600000 ? 1U : 0U;
      clientRaises += x11::bytes::Get32(request, 4) == 0x600001 ? 1U : 0U;
    }
    EXPECT_EQ(frameRaises, row.frameRaises) << row.windowManager << row.frameOverrides;
    EXPECT_EQ(clientRaises, 1u) << row.windowManager << row.frameOverrides;
  }
}

TEST_F(X11SearchTest, TheActivationCarriesTheServersTimeAndTheSourceOfATool) {
  // A window manager that says so on the root and on its own window, and
  // a client it frames.
  server_.AddWindow(0x500000, ScriptedServer::kRoot);
  server_.SetProperty(ScriptedServer::kRoot, "_NET_SUPPORTING_WM_CHECK", "WINDOW",
                      x11_fake::Items32({0x500000}), 32);
  server_.SetProperty(0x500000, "_NET_SUPPORTING_WM_CHECK", "WINDOW", x11_fake::Items32({0x500000}),
                      32);
  server_.AddWindow(0x600000, ScriptedServer::kRoot);
  server_.AddWindow(0x600001, 0x600000);
  ASSERT_TRUE(server_.Start());

  x11::X11Windows windows;
  windows.BringToTop(0x600001);
  server_.Stop();
  std::string activation;
  for (const std::string& request : server_.Requests()) {
    if (static_cast<unsigned char>(request[0]) == 25) activation = request.substr(12, 32);
  }
  ASSERT_EQ(activation.size(), 32u);
  EXPECT_EQ(activation[0], 33);  // ClientMessage
  EXPECT_EQ(x11::bytes::Get32(activation, 4), 0x600001u);
  EXPECT_EQ(x11::bytes::Get32(activation, 8), server_.Atom("_NET_ACTIVE_WINDOW"));
  EXPECT_EQ(x11::bytes::Get32(activation, 12), 2u);  // a tool acting for the user
  EXPECT_EQ(x11::bytes::Get32(activation, 16), ScriptedServer::kServerTime);
}

TEST_F(X11SearchTest, ADisplayThatAnswersEachRoundSlowlyIsGivenUpWhenTheBudgetIsSpent) {
  // A client three frames down: a search of some ten rounds, each answered
  // in well under the answer time.
  server_.AddWindow(0x400001, ScriptedServer::kRoot);
  server_.AddWindow(0x400002, 0x400001);
  server_.AddWindow(0x400003, 0x400002);
  server_.AddWindow(0x400004, 0x400003);
  server_.SetProperty(0x400004, "WM_STATE", "WM_STATE", x11_fake::Items32({1, 0}), 32);
  server_.SetProperty(0x400004, "WM_NAME", "STRING", "NVKeyCtl");
  server_.DelayReplies(std::chrono::milliseconds(200));
  ASSERT_TRUE(server_.Start());

  // Unbounded in all, it is found.
  {
    x11::X11Windows windows;
    EXPECT_EQ(windows.Find("NVKeyCtl"), 0x400004u);
  }
  server_.Stop();
  ASSERT_TRUE(server_.Start());
  // With 0.6 s in all, the search ends without it, and the display is
  // not asked again.
  io::WaitBudget budget(600);
  x11::X11Windows windows(x11::X11Connection::kAnswerMilliseconds, &budget);
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0u);
  EXPECT_TRUE(budget.Spent());
  EXPECT_FALSE(windows.Available());
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0u);
  server_.Stop();
  EXPECT_GT(server_.Count(15), 1u);  // it was walking the tree
}

}  // namespace
