#include "platform/posix/x11/x11_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/x11/x11_requests.h"
#include "tests/platform/posix/x11/x11_fake_server.h"

namespace {

using x11::X11Connection;

// A reply reaches only its own reader: a tree request's cookie is no
// property request's, Await gives back the reply of the cookie's kind, and
// the readers take no bytes of unknown kind.
using TreeCookie = X11Connection::Cookie<x11::QueryTreeReply>;
using PropertyCookie = X11Connection::Cookie<x11::GetPropertyReply>;
static_assert(!std::is_convertible_v<TreeCookie, PropertyCookie>);
static_assert(std::is_same_v<decltype(std::declval<X11Connection&>().Await(TreeCookie{})),
                             std::optional<x11::QueryTreeReply>>);
static_assert(!std::is_invocable_v<decltype(&x11::ReadProperty), x11::QueryTreeReply>);
static_assert(!std::is_invocable_v<decltype(&x11::ReadTree), std::string_view, x11::Tree*>);
static_assert(!std::is_invocable_v<decltype(&x11::MapState), x11::GetPropertyReply>);

// Short enough for a test that waits it out; a server that answers at once
// never meets it.
constexpr int kShortWait = 100;

// A connection over a socket pair, with the server's end kept by the test.
class X11ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    client_ = ends[0];
    server_ = ends[1];
  }
  void TearDown() override {
    if (server_ >= 0) close(server_);
  }

  void ServerSends(const std::string& bytes) {
    ASSERT_EQ(write(server_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  X11Connection::Outcome Start(X11Connection& connection, int screen = 0) {
    return connection.Start(client_, nullptr, screen, io::MonotonicMilliseconds() + kShortWait);
  }

  X11Connection::Cookie<x11::QueryTreeReply> AskTree(X11Connection& connection) {
    return connection.Ask<x11::QueryTreeReply>(
        [](std::string& out) { x11::QueryTree(out, 0x2A1); });
  }

  int client_ = -1;
  int server_ = -1;
};

TEST_F(X11ConnectionTest, TheDisplayNamesScreenChoosesTheRoot) {
  ServerSends(x11_fake::SetupReply({0x2A1, 0x3B2}));
  X11Connection connection(kShortWait);
  ASSERT_EQ(Start(connection, 1), X11Connection::Outcome::connected);
  EXPECT_EQ(connection.Root(), 0x3B2u);
  EXPECT_FALSE(connection.Lost());
}

TEST_F(X11ConnectionTest, AScreenPastTheLastOrARefusalIsNoDisplay) {
  ServerSends(x11_fake::SetupReply({0x2A1}) + x11_fake::RefusedSetup("no"));
  X11Connection pastTheLast(kShortWait);
  EXPECT_EQ(Start(pastTheLast, 1), X11Connection::Outcome::failed);

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const std::string refusal = x11_fake::RefusedSetup("No protocol specified");
  ASSERT_EQ(write(ends[1], refusal.data(), refusal.size()), static_cast<ssize_t>(refusal.size()));
  X11Connection refused(kShortWait);
  EXPECT_EQ(refused.Start(ends[0], nullptr, 0, io::MonotonicMilliseconds() + kShortWait),
            X11Connection::Outcome::failed);
  close(ends[1]);
}

TEST_F(X11ConnectionTest, AServerThatDoesNotAnswerTheSetUpIsSilent) {
  X11Connection connection(kShortWait);
  EXPECT_EQ(Start(connection), X11Connection::Outcome::silent);
  EXPECT_TRUE(connection.Lost());
}

TEST_F(X11ConnectionTest, AServerThatHangsUpAtTheSetUpIsNoDisplay) {
  close(server_);
  server_ = -1;
  X11Connection connection(kShortWait);
  EXPECT_EQ(Start(connection), X11Connection::Outcome::failed);
}

TEST_F(X11ConnectionTest, RepliesGoToTheirRequestsAndAnErrorIsNoAnswer) {
  ServerSends(x11_fake::SetupReply({0x2A1}));
  X11Connection connection(kShortWait);
  ASSERT_EQ(Start(connection), X11Connection::Outcome::connected);
  const auto first = AskTree(connection);
  const auto second = AskTree(connection);
  connection.Tell([](std::string& out) { x11::MapWindow(out, 0x2A1); });
  const auto fourth = AskTree(connection);
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(fourth.sequence, 4u);
  // The answers: an event between them, an error for the second, none for
  // the third (it has no reply), and the fourth's reply long enough to span
  // several words.
  ServerSends(x11_fake::Reply(1, 0x111) + x11_fake::Event(1) + x11_fake::Error(2) +
              x11_fake::Reply(4, 0x444, "a title of some length"));

  // Read out of order: the fourth's answer first.
  const auto fourthReply = connection.Await(fourth);
  ASSERT_TRUE(fourthReply);
  EXPECT_EQ(x11::bytes::Get32(fourthReply->bytes, 8), 0x444u);
  EXPECT_EQ(fourthReply->bytes.substr(32, 22), "a title of some length");
  const auto firstReply = connection.Await(first);
  ASSERT_TRUE(firstReply);
  EXPECT_EQ(x11::bytes::Get32(firstReply->bytes, 8), 0x111u);
  EXPECT_FALSE(connection.Await(second));
  EXPECT_FALSE(connection.Lost());  // a request without an answer loses nothing

  // What the server was sent: the four requests, in order.
  std::string sent(12 + 8 + 8 + 8 + 8, '\0');
  ASSERT_EQ(read(server_, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(sent[12], 15);  // QueryTree
  EXPECT_EQ(sent[20], 15);
  EXPECT_EQ(sent[28], 8);  // MapWindow
  EXPECT_EQ(sent[36], 15);
}

TEST_F(X11ConnectionTest, AServerThatStopsAnsweringLosesTheDisplay) {
  ServerSends(x11_fake::SetupReply({0x2A1}));
  X11Connection connection(kShortWait);
  ASSERT_EQ(Start(connection), X11Connection::Outcome::connected);
  const auto answered = AskTree(connection);
  const auto unanswered = AskTree(connection);
  ServerSends(x11_fake::Reply(1, 0x111));
  EXPECT_TRUE(connection.Await(answered));
  EXPECT_FALSE(connection.Await(unanswered));
  EXPECT_TRUE(connection.Lost());
  // From then on nothing is asked of it.
  EXPECT_FALSE(connection.Await(AskTree(connection)));
  EXPECT_FALSE(connection.Flush());
}

TEST_F(X11ConnectionTest, AServerThatGoesLosesTheDisplay) {
  ServerSends(x11_fake::SetupReply({0x2A1}));
  X11Connection connection(kShortWait);
  ASSERT_EQ(Start(connection), X11Connection::Outcome::connected);
  const auto asked = AskTree(connection);
  ASSERT_TRUE(connection.Flush());
  close(server_);
  server_ = -1;
  EXPECT_FALSE(connection.Await(asked));
  EXPECT_TRUE(connection.Lost());
}

TEST_F(X11ConnectionTest, AReplyLongerThanAnyTheProgramUsesLosesTheDisplay) {
  ServerSends(x11_fake::SetupReply({0x2A1}));
  // Long enough that a client that waited for the whole reply would read
  // the whole flood.
  X11Connection connection(10000);
  ASSERT_EQ(Start(connection), X11Connection::Outcome::connected);
  const auto usable = AskTree(connection);
  const auto claimed = AskTree(connection);
  ASSERT_TRUE(connection.Flush());
  // A reply of the most the program asks for (4 MiB) is taken; then one
  // that claims 16 GiB, and a flood after it, is not.
  const std::string biggest = x11_fake::Reply(1, 0x111, std::string(std::size_t{4} << 20, 'x'));
  std::thread first([&] {
    EXPECT_EQ(write(server_, biggest.data(), biggest.size()), static_cast<ssize_t>(biggest.size()));
  });
  EXPECT_TRUE(connection.Await(usable));
  first.join();
  std::string huge = x11_fake::Reply(2, 0x222);
  huge[4] = huge[5] = huge[6] = huge[7] = '\xFF';
  bool floodTaken = true;
  std::thread flood([&] {
    const std::string bytes(std::size_t{1} << 20, 'y');
    floodTaken = write(server_, huge.data(), huge.size()) == static_cast<ssize_t>(huge.size());
    for (int i = 0; i < 256 && floodTaken; ++i) {
      floodTaken = send(server_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(bytes.size());
    }
  });
  EXPECT_FALSE(connection.Await(claimed));
  EXPECT_TRUE(connection.Lost());
  flood.join();
  EXPECT_FALSE(floodTaken) << "the client read the flood";
}

TEST(X11ConnectionSequence, SixteenBitsWidenToTheLatestRequests) {
  struct Row {
    std::uint16_t received;
    X11Connection::Sequence last;
    X11Connection::Sequence widened;
  };
  const Row rows[] = {
      {1, 1, 1},
      {1, 5, 1},
      {0xFFFF, 0x10000, 0xFFFF},
      {0x0000, 0x10000, 0x10000},
      {0x0003, 0x10005, 0x10003},
      {0xFFFE, 0x20001, 0x1FFFE},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(X11Connection::Widen(row.received, row.last), row.widened) << row.received;
  }
}

}  // namespace
