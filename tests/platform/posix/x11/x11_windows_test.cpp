#include "platform/posix/x11/x11_windows.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <thread>

#include "tests/platform/posix/x11/x11_fake_server.h"
#include "tests/platform/posix/x11/x11_test_listener.h"

namespace {

constexpr int kShortWait = 100;
// Long enough for the fake server's thread to answer the set-up on a busy
// machine; the test waits it out once, for the reply that never comes.
constexpr int kSetUpInTime = 3000;

// A display of the tests' own: a listener on the abstract socket of a free
// display number, named by $DISPLAY while the test runs.
class FakeDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = x11_fake::ListenOnFreeDisplay(59000, 59100, display_);
    ASSERT_GE(listener_, 0);
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("XAUTHORITY", "/nonexistent/Xauthority", 1);
  }
  void TearDown() override {
    shutdown(listener_, SHUT_RDWR);  // a server still waiting for a client stops
    if (server_.joinable()) server_.join();
    close(listener_);
    unsetenv("DISPLAY");
    unsetenv("XAUTHORITY");
  }

  // A server that answers the set-up and then reads requests, answering
  // none, until the client hangs up.
  void AnswerTheSetUpOnly() {
    server_ = std::thread([listener = listener_] {
      const int connection = accept(listener, nullptr, nullptr);
      if (connection < 0) return;
      const std::string setup = x11_fake::SetupReply({0x2A1});
      if (write(connection, setup.data(), setup.size()) == static_cast<ssize_t>(setup.size())) {
        char request[4096];
        while (read(connection, request, sizeof request) > 0) {
        }
      }
      close(connection);
    });
  }

  int listener_ = -1;
  std::string display_;
  std::thread server_;
};

TEST_F(FakeDisplayTest, AServerThatTakesTheConnectionButNeverAnswersIsSilent) {
  x11::X11Windows windows(kShortWait);
  EXPECT_FALSE(windows.Available());
  EXPECT_TRUE(windows.Silent());
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0u);
}

TEST_F(FakeDisplayTest, AServerThatStopsAnsweringAfterTheSetUpIsLostNotWaitedFor) {
  AnswerTheSetUpOnly();
  x11::X11Windows windows(kSetUpInTime);
  ASSERT_TRUE(windows.Available());
  EXPECT_FALSE(windows.Silent());
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0u);
  EXPECT_FALSE(windows.Available());
  EXPECT_FALSE(windows.Bell());
  EXPECT_EQ(windows.Find("NVKeyCtl"), 0u);
}

}  // namespace
