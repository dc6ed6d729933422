#include "platform/posix/x11/x11_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/posix/io/monotonic_clock.h"

namespace {

std::mutex nameServer;
std::condition_variable nameServerChanged;
bool released = false;
int lookupsGoing = 0;

// A name server that does not answer until the test lets it; numeric
// addresses it knows at once, as getaddrinfo does.
int SilentNameServer(const char* host, const char* service, const addrinfo* hints,
                     addrinfo** found) {
  if ((hints->ai_flags & AI_NUMERICHOST) != 0) return EAI_NONAME;
  {
    std::unique_lock<std::mutex> lock(nameServer);
    ++lookupsGoing;
    nameServerChanged.wait(lock, [] { return released; });
    --lookupsGoing;
  }
  nameServerChanged.notify_all();
  (void)host;
  (void)service;
  *found = nullptr;
  return EAI_AGAIN;
}

TEST(ConnectX11Socket, ANameServerThatDoesNotAnswerIsLeftAtTheDeadline) {
  x11::X11DisplayName name;
  name.local = false;
  name.host = "display.example";
  name.number = 0;
  const x11::X11Socket socket =
      x11::ConnectX11Socket(name, io::MonotonicMilliseconds() + 100, SilentNameServer);
  EXPECT_EQ(socket.outcome, x11::X11Socket::Outcome::slow);
  EXPECT_EQ(socket.descriptor, -1);
  // The lookup left behind ends by itself once the name server answers.
  {
    const std::lock_guard<std::mutex> lock(nameServer);
    released = true;
  }
  nameServerChanged.notify_all();
  std::unique_lock<std::mutex> lock(nameServer);
  EXPECT_TRUE(
      nameServerChanged.wait_for(lock, std::chrono::seconds(60), [] { return lookupsGoing == 0; }));
}

}  // namespace
