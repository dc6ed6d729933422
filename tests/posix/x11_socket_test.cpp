#include "platform/posix/x11/x11_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/posix/monotonic_clock.h"

namespace {

std::atomic<bool> released{false};
std::atomic<int> lookupsGoing{0};

// A name server that does not answer until the test lets it; numeric
// addresses it knows at once, as getaddrinfo does.
int SilentNameServer(const char* host, const char* service, const addrinfo* hints,
                     addrinfo** found) {
  if ((hints->ai_flags & AI_NUMERICHOST) != 0) return EAI_NONAME;
  ++lookupsGoing;
  while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  --lookupsGoing;
  (void)host;
  (void)service;
  *found = nullptr;
  return EAI_AGAIN;
}

TEST(ConnectX11Socket, ANameServerThatDoesNotAnswerIsLeftAtTheDeadline) {
  desktop::X11DisplayName name;
  name.local = false;
  name.host = "display.example";
  name.number = 0;
  const desktop::X11Socket socket =
      desktop::ConnectX11Socket(name, posix::MonotonicMilliseconds() + 100, SilentNameServer);
  EXPECT_EQ(socket.outcome, desktop::X11Socket::Outcome::slow);
  EXPECT_EQ(socket.descriptor, -1);
  // The lookup left behind ends by itself once the name server answers.
  released = true;
  while (lookupsGoing != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
