#include "platform/posix/io/stream_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <thread>

#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/io/wait_budget.h"

namespace {

constexpr long long kShortWait = 100;
// Far beyond any test's run: a wait that ends before it was cut by something else.
constexpr long long kFarAway = 60000;

// A socket pair, the test's end kept by the test; the other given to a StreamSocket.
struct Pair {
  Pair() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ours = ends[0];
    theirs = ends[1];
  }
  ~Pair() {
    if (theirs >= 0) close(theirs);
  }
  int ours;
  int theirs;
};

// A TCP listener on the loopback address that never takes a connection.
struct Listener {
  explicit Listener(int queue) {
    descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(descriptor, Address(), size), 0);
    EXPECT_EQ(listen(descriptor, queue), 0);
    EXPECT_EQ(getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size), 0);
  }
  ~Listener() { close(descriptor); }
  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address); }

  int descriptor;
  sockaddr_in address{};
  socklen_t size = sizeof address;
};

// A listener on an abstract Unix name: a connect to it is made at once.
struct UnixListener {
  UnixListener() {
    descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sun_family = AF_UNIX;
    const std::string name = "nvkeyctl-stream-socket-test-" + std::to_string(getpid());
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    EXPECT_EQ(bind(descriptor, Address(), size), 0);
    EXPECT_EQ(listen(descriptor, 8), 0);
  }
  ~UnixListener() { close(descriptor); }
  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address); }

  int descriptor;
  sockaddr_un address{};
  socklen_t size = 0;
};

TEST(StreamSocket, AConnectThatNeverCompletesEndsAtTheDeadline) {
  // A listener whose queue is full drops what else asks to connect: the
  // connect goes on without an answer.
  const Listener listener(0);
  const int queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(queued, listener.Address(), listener.size), 0);

  io::StreamSocket socket;
  const long long deadline = io::MonotonicMilliseconds() + kShortWait;
  EXPECT_EQ(socket.Connect(AF_INET, 0, listener.Address(), listener.size, deadline),
            io::Connected::slow);
  EXPECT_GE(io::MonotonicMilliseconds(), deadline);
  EXPECT_FALSE(socket.Open());
  close(queued);
}

TEST(StreamSocket, APeerThatNeverReadsEndsTheWriteAtTheDeadline) {
  Pair pair;
  io::StreamSocket socket;
  socket.Adopt(pair.ours);
  const long long deadline = io::MonotonicMilliseconds() + kShortWait;
  EXPECT_EQ(socket.WriteAll(std::string(std::size_t{16} << 20, 'x'), deadline), io::Written::late);
  EXPECT_GE(io::MonotonicMilliseconds(), deadline);
}

TEST(StreamSocket, APeerThatClosedItsEndHungUp) {
  Pair pair;
  io::StreamSocket socket;
  socket.Adopt(pair.ours);
  close(pair.theirs);
  pair.theirs = -1;
  EXPECT_EQ(socket.WriteAll("request", io::MonotonicMilliseconds() + kFarAway),
            io::Written::hungUp);
}

// Reads all that has come, as a client that reads the answers while its
// requests are written.
class Drain : public io::WhileWriting {
 public:
  explicit Drain(io::StreamSocket& socket) : socket_(socket) {}
  bool Readable() override {
    char chunk[65536];
    ssize_t got = 0;
    while ((got = socket_.Receive(chunk, sizeof chunk)) > 0) read += static_cast<std::size_t>(got);
    return got < 0;
  }
  std::size_t read = 0;

 private:
  io::StreamSocket& socket_;
};

TEST(StreamSocket, APeerThatAnswersBeforeItReadsOnHasItsAnswersRead) {
  constexpr std::size_t kRequests = std::size_t{16} << 20;
  constexpr std::size_t kAnswers = std::size_t{4} << 20;
  Pair pair;
  // The peer writes all its answers before it reads anything: a writer
  // that only waited to write more would wait for it for ever.
  std::size_t peerRead = 0;
  std::thread peer([&] {
    const std::string answers(kAnswers, 'a');
    for (std::size_t done = 0; done < answers.size();) {
      const ssize_t sent =
          send(pair.theirs, answers.data() + done, answers.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) return;
      done += static_cast<std::size_t>(sent);
    }
    char chunk[65536];
    ssize_t got = 0;
    while (peerRead < kRequests && (got = read(pair.theirs, chunk, sizeof chunk)) > 0) {
      peerRead += static_cast<std::size_t>(got);
    }
  });
  io::StreamSocket socket;
  socket.Adopt(pair.ours);
  Drain reader(socket);
  const io::Written written =
      socket.WriteAll(std::string(kRequests, 'r'), io::MonotonicMilliseconds() + kFarAway, &reader);
  if (written == io::Written::all) reader.Readable();  // what came after the last wait
  socket.Close();                                      // a peer still writing ends here
  peer.join();
  EXPECT_EQ(written, io::Written::all);
  EXPECT_EQ(peerRead, kRequests);
  EXPECT_EQ(reader.read, kAnswers);
}

TEST(StreamSocket, ASpentBudgetCutsTheWait) {
  for (const long long left : {0LL, kShortWait}) {
    SCOPED_TRACE(left);
    Pair pair;
    io::WaitBudget budget(left);
    io::StreamSocket socket(&budget);
    socket.Adopt(pair.ours);
    const long long deadline = io::MonotonicMilliseconds() + kFarAway;
    EXPECT_EQ(socket.Wait(POLLIN, deadline), 0);
    EXPECT_LT(io::MonotonicMilliseconds(), deadline);
    EXPECT_TRUE(budget.Spent());
    // Nor is a connect begun then, though a listener would take it.
    const UnixListener listener;
    EXPECT_EQ(socket.Connect(AF_UNIX, 0, listener.Address(), listener.size, deadline),
              io::Connected::slow);
    EXPECT_FALSE(socket.Open());
  }
}

}  // namespace
