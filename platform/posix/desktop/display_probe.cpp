/*
 * Parses an X display name, connects to its server over a Unix socket or TCP, sends a connection
 * set-up request and waits for something to come back. ProbeDisplay fixes one deadline and hands
 * it down, so that connecting, trying a further address and waiting for the reply draw on the same
 * time. An address that fails outright gives way to the next one, while one that runs out of time
 * ends the probe as silent. When no address can be reached, the result is unknown.
 */
#include "platform/posix/desktop/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace desktop {
namespace {

constexpr int kFirstTcpPort = 6000;
constexpr const char* kSocketFolder = "/tmp/.X11-unix/X";
// A set-up request in little-endian byte order, protocol 11.0, without
// authorisation: the server answers it (if only to refuse it) at once.
constexpr unsigned char kSetupRequest[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Monotonic, so that setting the wall clock does not move a deadline.
long long NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct Name {
  bool local = true;
  std::string host;
  int number = 0;
};

// [protocol/][host]:number[.screen]; false for forms not tried here.
bool ParseName(const std::string& name, Name* parsed) {
  std::string rest = name;
  std::string protocol;
  // For "tcp/host:1.0" the protocol is "tcp" and the rest "host:1.0". A leading slash stays in
  // place and is refused below.
  if (const auto slash = rest.find('/'); slash != std::string::npos && slash != 0) {
    protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  // The last colon separates the number, so the host may hold colons itself: "::1:0" gives host
  // "::1" and display 0.
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos || rest.empty() || rest[0] == '/') return false;
  if (colon > 0 && rest[colon - 1] == ':') return false;  // DECnet
  parsed->host = rest.substr(0, colon);
  const std::string display = rest.substr(colon + 1);
  char* end = nullptr;
  const long number = std::strtol(display.c_str(), &end, 10);
  // 59535 is the highest number whose TCP port still fits: 6000 + 59535 = 65535. A screen suffix
  // such as ".0" is accepted and dropped.
  if (end == display.c_str() || (*end != '\0' && *end != '.') || number < 0 || number > 59535) {
    return false;
  }
  parsed->number = static_cast<int>(number);
  if (protocol.empty()) {
    parsed->local = parsed->host.empty() || parsed->host == "unix";
  } else if (protocol == "unix" || protocol == "local") {
    parsed->local = true;
  } else if (protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
    parsed->local = false;
    if (parsed->host.empty()) parsed->host = "localhost";
  } else {
    return false;
  }
  return true;
}

class Socket {
 public:
  explicit Socket(int descriptor) : descriptor_(descriptor) {}
  ~Socket() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

enum class Connection { made, slow, failed };

// connect() bounded by the deadline: a listener whose queue is full (a
// stopped server) holds a connect as long as it is let.
Connection Connect(int descriptor, const sockaddr* address, socklen_t size, long long deadline) {
  const long long left = deadline - NowMilliseconds();
  // A zero timeval would mean no limit at all, so a spent deadline has to return before the option
  // is set. With 2500 ms left, the limit becomes 2 s and 500000 us.
  if (left <= 0) return Connection::slow;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(left / 1000);
  limit.tv_usec = static_cast<suseconds_t>((left % 1000) * 1000);
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int result = 0;
  do {
    result = connect(descriptor, address, size);
  } while (result != 0 && errno == EINTR && NowMilliseconds() < deadline);
  if (result == 0) return Connection::made;
  // With a send timeout set, Linux reports an expired connect as EAGAIN on a Unix socket and as
  // EINPROGRESS on TCP.
  return errno == EAGAIN || errno == EINPROGRESS || errno == ETIMEDOUT || errno == EINTR
             ? Connection::slow
             : Connection::failed;
}

DisplayProbe AwaitReply(int descriptor, long long deadline) {
  if (send(descriptor, kSetupRequest, sizeof kSetupRequest, MSG_NOSIGNAL) !=
      static_cast<ssize_t>(sizeof kSetupRequest)) {
    return DisplayProbe::unknown;  // Xlib will find out for itself
  }
  pollfd reply{descriptor, POLLIN, 0};
  while (true) {
    // The time left is worked out anew on each pass, so that signals interrupting poll do not
    // lengthen the wait.
    const long long left = deadline - NowMilliseconds();
    if (left <= 0) return DisplayProbe::silent;
    const int ready = poll(&reply, 1, static_cast<int>(left));
    if (ready > 0) return DisplayProbe::answers;  // a reply, or the server hung up
    if (ready < 0 && errno != EINTR) return DisplayProbe::unknown;
  }
}

DisplayProbe ProbeLocal(int number, long long deadline) {
  char path[sizeof(sockaddr_un::sun_path)];
  std::snprintf(path, sizeof path, "%s%d", kSocketFolder, number);
  const std::string socketPath = path;
  // The abstract name first, as Xlib tries it, then the file.
  for (const bool abstract : {true, false}) {
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return DisplayProbe::unknown;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is bounded by the length alone, so the size
    // must be exact: for display 0 the 17-character path takes 18 bytes of sun_path as an abstract
    // name, and 17 as a file.
    const std::size_t offset = abstract ? 1 : 0;
    socketPath.copy(address.sun_path + offset, sizeof address.sun_path - offset - 1);
    const auto size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketPath.size());
    switch (Connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), size, deadline)) {
      case Connection::made:
        return AwaitReply(socket.get(), deadline);
      case Connection::slow:
        // The deadline is used up here, so the other name is not tried.
        return DisplayProbe::silent;
      case Connection::failed:
        break;
    }
  }
  return DisplayProbe::unknown;
}

DisplayProbe ProbeTcp(const std::string& host, int number, long long deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(kFirstTcpPort + number);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return DisplayProbe::unknown;
  DisplayProbe outcome = DisplayProbe::unknown;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    Socket socket(
        ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
    if (socket.get() < 0) continue;
    const Connection connection =
        Connect(socket.get(), entry->ai_addr, entry->ai_addrlen, deadline);
    if (connection == Connection::failed) continue;
    outcome =
        connection == Connection::made ? AwaitReply(socket.get(), deadline) : DisplayProbe::silent;
    // Leaves the loop rather than the function, so that the address list is freed.
    break;
  }
  freeaddrinfo(found);
  return outcome;
}

}  // namespace

DisplayProbe ProbeDisplay(const char* name, int timeoutMilliseconds) {
  Name parsed;
  if (name == nullptr || !ParseName(name, &parsed)) return DisplayProbe::unknown;
  const long long deadline = NowMilliseconds() + timeoutMilliseconds;
  return parsed.local ? ProbeLocal(parsed.number, deadline)
                      : ProbeTcp(parsed.host, parsed.number, deadline);
}

}  // namespace desktop
