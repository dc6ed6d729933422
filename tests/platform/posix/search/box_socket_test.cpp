#include "platform/posix/search/box_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/io/monotonic_clock.h"
#include "tests/platform/posix/temp_root.h"

namespace {

constexpr int kGenerousMilliseconds = 60000;
constexpr uid_t kNobody = 65534;
const std::string kCaption = "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88";

// A first copy's side: one box shown, and what it was asked.
class FakeBoxes : public posix::BoxRequests {
 public:
  std::vector<std::string> ShownTitles() override {
    ++asked;
    return {kCaption};
  }
  bool Present(const std::string& title, const std::string& token) override {
    presented.push_back(title + "|" + token);
    return title == kCaption || title == "nvkeyctl";
  }

  int asked = 0;
  std::vector<std::string> presented;
};

// Serves `server` on a thread of its own, one peer at a time, until stopped.
class Serving {
 public:
  Serving(posix::BoxSocketServer& server, posix::BoxRequests& requests)
      : thread_([this, &server, &requests] {
          while (!stop_) {
            pollfd waiting{server.Descriptor(), POLLIN, 0};
            if (poll(&waiting, 1, 20) > 0) server.ServeOne(requests);
          }
        }) {}
  ~Serving() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A socket connected to `path`, or -1.
int Connect(const std::string& path) {
  const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = Address(path);
  if (connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(peer);
    return -1;
  }
  return peer;
}

// A socket listening at `path`, as a first copy would make it, or -1.
int ListenAt(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = Address(path);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

// What the server answers to `request` sent as it is, up to its close.
std::string RawAnswer(const std::string& path, const std::string& request) {
  const int peer = Connect(path);
  if (peer < 0) return "<no connection>";
  send(peer, request.data(), request.size(), MSG_NOSIGNAL);
  shutdown(peer, SHUT_WR);
  std::string answer;
  char chunk[256];
  ssize_t got = 0;
  while ((got = recv(peer, chunk, sizeof chunk, 0)) > 0)
    answer.append(chunk, static_cast<std::size_t>(got));
  close(peer);
  return answer;
}

class BoxSocketTest : public TempRootTest {
 protected:
  std::string SocketPath() const { return root_ + "/nvkeyctl-0123456789abcdef.box"; }
};

TEST_F(BoxSocketTest, TheSocketLivesBesideTheLock) {
  EXPECT_EQ(posix::BoxSocketPath("/run/user/1000/nvkeyctl-0123456789abcdef.lock"),
            "/run/user/1000/nvkeyctl-0123456789abcdef.box");
}

TEST_F(BoxSocketTest, ASecondCopyLearnsTheTitlesAndBringsTheBoxForwardWithItsToken) {
  posix::BoxSocketServer server(kGenerousMilliseconds);
  ASSERT_TRUE(server.Listen(SocketPath()));
  FakeBoxes boxes;
  {
    Serving serving(server, boxes);
    posix::BoxSocketClient client(kGenerousMilliseconds);
    EXPECT_EQ(client.Titles(SocketPath()), std::vector<std::string>{kCaption});
    EXPECT_TRUE(client.Present(SocketPath(), kCaption, "token-1"));
    EXPECT_TRUE(client.Present(SocketPath(), "nvkeyctl", ""));  // started without a token
    EXPECT_FALSE(client.Present(SocketPath(), "Another", "token-2"));
  }
  EXPECT_EQ(boxes.presented,
            (std::vector<std::string>{kCaption + "|token-1", "nvkeyctl|", "Another|token-2"}));
  server.Close();
  struct stat status {};
  EXPECT_NE(lstat(SocketPath().c_str(), &status), 0) << "the socket was left behind";
}

TEST_F(BoxSocketTest, NoCopyServingFindsNoBox) {
  posix::BoxSocketClient client(kGenerousMilliseconds);
  EXPECT_TRUE(client.Titles(SocketPath()).empty());
  EXPECT_FALSE(client.Present(SocketPath(), kCaption, "token"));
  // Nor a path too long for a socket.
  EXPECT_TRUE(client.Titles("/" + std::string(200, 'x')).empty());
}

TEST_F(BoxSocketTest, RequestsOutOfFormAreAnsweredWithNothing) {
  posix::BoxSocketServer server(kGenerousMilliseconds);
  ASSERT_TRUE(server.Listen(SocketPath()));
  FakeBoxes boxes;
  Serving serving(server, boxes);
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"nothing", ""},
      {"an unknown kind", "X"},
      {"titles with more after it", "Tx"},
      {"a presenting without its title's end", std::string("P") + kCaption},
      {"a presenting without a title", "P"},
      {"a token holding a NUL", std::string("P") + kCaption + '\0' + "to" + '\0' + "ken"},
      {"a request too long", "T" + std::string(posix::kLongestBoxRequest, 'T')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RawAnswer(SocketPath(), c.request), "") << c.what;
  }
  EXPECT_TRUE(boxes.presented.empty());
  // The server goes on serving.
  EXPECT_EQ(RawAnswer(SocketPath(), "T"), kCaption + '\0');
}

TEST_F(BoxSocketTest, AnswersOutOfFormFindNothing) {
  const int listener = ListenAt(SocketPath());
  ASSERT_GE(listener, 0);
  const struct {
    const char* what;
    std::string answer;
    bool presented;
  } cases[] = {
      {"a title without its end", "NVKeyCtl", false},
      {"a yes with more after it", "YY", false},
      {"nothing", "", false},
      {"another letter", "y", false},
      {"yes", "Y", true},
  };
  for (const auto& c : cases) {
    std::thread answering([&] {
      for (int i = 0; i < 2; ++i) {
        const int peer = accept(listener, nullptr, nullptr);
        char request[512];
        while (recv(peer, request, sizeof request, 0) > 0) {
        }
        send(peer, c.answer.data(), c.answer.size(), MSG_NOSIGNAL);
        close(peer);
      }
    });
    posix::BoxSocketClient client(kGenerousMilliseconds);
    if (c.answer.empty() || c.answer.back() != '\0') {
      EXPECT_TRUE(client.Titles(SocketPath()).empty()) << c.what;
    }
    EXPECT_EQ(client.Present(SocketPath(), kCaption, "token"), c.presented) << c.what;
    answering.join();
  }
  close(listener);
}

TEST_F(BoxSocketTest, ACopyThatNeverAnswersIsWaitedForNoLongerThanTheBudget) {
  // One that takes the connection and says nothing, and one whose queue
  // holds it without ever taking it.
  for (const bool accepts : {true, false}) {
    const int listener = ListenAt(SocketPath());
    ASSERT_GE(listener, 0);
    std::atomic<bool> done{false};
    std::thread silent([&] {
      while (accepts && !done) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 20) > 0) accept(listener, nullptr, nullptr);  // kept open
      }
    });
    io::WaitBudget budget(200);
    posix::BoxSocketClient client(kGenerousMilliseconds, &budget);
    EXPECT_TRUE(client.Titles(SocketPath()).empty()) << accepts;
    EXPECT_TRUE(budget.Spent()) << accepts;
    // Once the budget is spent, nothing more is asked.
    EXPECT_FALSE(client.Present(SocketPath(), kCaption, "token")) << accepts;
    done = true;
    silent.join();
    close(listener);
    unlink(SocketPath().c_str());
  }
}

TEST_F(BoxSocketTest, APeerThatNeverSpeaksHoldsTheServerOnlyForTheAnswerTime) {
  posix::BoxSocketServer server(100);
  ASSERT_TRUE(server.Listen(SocketPath()));
  FakeBoxes boxes;
  const int silent = Connect(SocketPath());  // connects, sends nothing, never closes
  ASSERT_GE(silent, 0);
  server.ServeOne(boxes);  // returns once its answer time is over
  EXPECT_EQ(boxes.asked, 0);
  Serving serving(server, boxes);
  posix::BoxSocketClient client(kGenerousMilliseconds);
  EXPECT_EQ(client.Titles(SocketPath()), std::vector<std::string>{kCaption});
  close(silent);
}

TEST_F(BoxSocketTest, ASocketLeftByAKilledCopyFindsNothingAndIsTakenOver) {
  // A copy killed while it showed a box: the socket stays, no one listens.
  const pid_t killed = fork();
  if (killed == 0) {
    ListenAt(SocketPath());
    pause();
    _exit(0);
  }
  ASSERT_GT(killed, 0);
  struct stat status {};
  const long long deadline = io::MonotonicMilliseconds() + kGenerousMilliseconds;
  while (lstat(SocketPath().c_str(), &status) != 0 && io::MonotonicMilliseconds() < deadline) {
    std::this_thread::yield();
  }
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_EQ(lstat(SocketPath().c_str(), &status), 0);
  ASSERT_TRUE(S_ISSOCK(status.st_mode));

  io::WaitBudget budget(kGenerousMilliseconds);
  posix::BoxSocketClient client(kGenerousMilliseconds, &budget);
  EXPECT_TRUE(client.Titles(SocketPath()).empty());
  EXPECT_FALSE(budget.Spent());

  posix::BoxSocketServer server(kGenerousMilliseconds);
  ASSERT_TRUE(server.Listen(SocketPath()));
  FakeBoxes boxes;
  Serving serving(server, boxes);
  EXPECT_EQ(client.Titles(SocketPath()), std::vector<std::string>{kCaption});
}

TEST_F(BoxSocketTest, WhatIsNotASocketIsNeverReplaced) {
  std::ofstream(SocketPath()) << "a file of someone's";
  posix::BoxSocketServer server;
  EXPECT_FALSE(server.Listen(SocketPath()));
  std::ifstream file(SocketPath());
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "a file of someone's");
}

// Another user's end, in a child that takes that user; root only.
class OtherUserTest : public BoxSocketTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to take another user's place";
    BoxSocketTest::SetUp();
    // Both users may reach the socket's folder: the check of the peer is
    // what is left to refuse.
    ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  }

  // Runs `body` as nobody in a child; its exit code.
  static int AsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
  }
};

TEST_F(OtherUserTest, ACopyOfAnotherUserIsNotAnswered) {
  posix::BoxSocketServer server(kGenerousMilliseconds);
  ASSERT_TRUE(server.Listen(SocketPath()));
  ASSERT_EQ(chmod(SocketPath().c_str(), 0777), 0);
  FakeBoxes boxes;
  Serving serving(server, boxes);
  EXPECT_EQ(AsNobody([this] {
              posix::BoxSocketClient client(kGenerousMilliseconds);
              if (!client.Titles(SocketPath()).empty()) return 1;
              if (RawAnswer(SocketPath(), "T") != "") return 2;
              return client.Present(SocketPath(), kCaption, "token") ? 3 : 0;
            }),
            0);
  EXPECT_EQ(boxes.asked, 0);
  EXPECT_TRUE(boxes.presented.empty());
}

TEST_F(OtherUserTest, ABoxOfAnotherUserIsNotBelieved) {
  // Another user's socket that answers every request as a first copy would.
  const std::string ready = root_ + "/ready";
  const pid_t other = fork();
  if (other == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    posix::BoxSocketServer server(kGenerousMilliseconds);
    if (!server.Listen(SocketPath())) _exit(1);
    chmod(SocketPath().c_str(), 0777);
    std::ofstream(ready) << "ready";
    FakeBoxes boxes;
    while (true) {
      pollfd waiting{server.Descriptor(), POLLIN, 0};
      if (poll(&waiting, 1, -1) > 0) server.ServeOne(boxes);
    }
  }
  ASSERT_GT(other, 0);
  struct stat status {};
  const long long deadline = io::MonotonicMilliseconds() + kGenerousMilliseconds;
  while (lstat(ready.c_str(), &status) != 0 && io::MonotonicMilliseconds() < deadline) {
    std::this_thread::yield();
  }
  posix::BoxSocketClient client(kGenerousMilliseconds);
  EXPECT_TRUE(client.Titles(SocketPath()).empty());
  EXPECT_FALSE(client.Present(SocketPath(), kCaption, "token"));
  // It does answer one of its own.
  EXPECT_EQ(AsNobody([this] {
              posix::BoxSocketClient own(kGenerousMilliseconds);
              return own.Titles(SocketPath()) == std::vector<std::string>{kCaption} ? 0 : 1;
            }),
            0);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

}  // namespace
