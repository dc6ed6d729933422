#include "platform/posix/x11/x11_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/io/stream_socket.h"

namespace x11 {
namespace {

constexpr int kFirstTcpPort = 6000;
constexpr char kSocketFolder[] = "/tmp/.X11-unix/X";

// This host as the authority file names it for local connections.
X11AuthorityTarget LocalTarget() {
  X11AuthorityTarget target;
  target.family = family::kLocal;
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) target.address = host;
  return target;
}

// A TCP peer: a loopback address is this host, as for a local connection.
X11AuthorityTarget TcpTarget(const sockaddr* address) {
  X11AuthorityTarget target;
  if (address->sa_family == AF_INET) {
    const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
    const auto* bytes = reinterpret_cast<const char*>(&inet->sin_addr);
    if (static_cast<unsigned char>(bytes[0]) == 127) return LocalTarget();
    target.family = family::kInternet;
    target.address.assign(bytes, 4);
  } else if (address->sa_family == AF_INET6) {
    const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(address);
    const auto* bytes = reinterpret_cast<const char*>(&inet6->sin6_addr);
    if (IN6_IS_ADDR_LOOPBACK(&inet6->sin6_addr)) return LocalTarget();
    if (IN6_IS_ADDR_V4MAPPED(&inet6->sin6_addr)) {
      if (static_cast<unsigned char>(bytes[12]) == 127) return LocalTarget();
      target.family = family::kInternet;
      target.address.assign(bytes + 12, 4);
    } else {
      target.family = family::kInternet6;
      target.address.assign(bytes, 16);
    }
  }
  return target;
}

X11Socket ConnectLocal(int number, long long deadline) {
  X11Socket made;
  const std::string path = kSocketFolder + std::to_string(number);
  // The abstract name first, as the X libraries try it, then the file.
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    path.copy(address.sun_path + offset, sizeof address.sun_path - offset - 1);
    const auto size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    io::StreamSocket socket;
    made.outcome =
        socket.Connect(AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), size, deadline);
    if (made.outcome == X11Socket::Outcome::failed) continue;
    if (made.outcome == X11Socket::Outcome::made) {
      made.target = LocalTarget();
      made.descriptor = socket.Release();
    }
    return made;
  }
  return made;
}

using Addresses = std::unique_ptr<addrinfo, void (*)(addrinfo*)>;

// A lookup on a thread of its own, shared with the thread that waits for
// it: whichever of the two is left with it frees what it found.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  addrinfo* found = nullptr;
  int result = EAI_AGAIN;
};

// The host's addresses by `deadline`; `*slow` when the time ran out first.
Addresses Resolve(const std::string& host, const std::string& port, long long deadline,
                  X11NameLookup lookup, bool* slow) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An address written as numbers needs no name server.
  hints.ai_flags = AI_NUMERICHOST;
  if (lookup(host.c_str(), port.c_str(), &hints, &found) == 0)
    return Addresses(found, freeaddrinfo);
  hints.ai_flags = 0;
  const auto shared = std::make_shared<Lookup>();
  try {
    std::thread([shared, host, port, hints, lookup] {
      addrinfo* answer = nullptr;
      const int result = lookup(host.c_str(), port.c_str(), &hints, &answer);
      const std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->abandoned) {
        if (result == 0) freeaddrinfo(answer);
        return;
      }
      shared->finished = true;
      shared->result = result;
      shared->found = answer;
      shared->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return Addresses(nullptr, freeaddrinfo);  // no thread to be had: no lookup
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  const long long left = deadline - io::MonotonicMilliseconds();
  if (left <= 0 || !shared->done.wait_for(lock, std::chrono::milliseconds(left),
                                          [&] { return shared->finished; })) {
    shared->abandoned = true;
    *slow = true;
    return Addresses(nullptr, freeaddrinfo);
  }
  return Addresses(shared->result == 0 ? shared->found : nullptr, freeaddrinfo);
}

X11Socket ConnectTcp(const std::string& host, int number, long long deadline,
                     X11NameLookup lookup) {
  X11Socket made;
  const std::string port = std::to_string(kFirstTcpPort + number);
  bool slow = false;
  const Addresses entries = Resolve(host, port, deadline, lookup, &slow);
  if (slow) made.outcome = X11Socket::Outcome::slow;
  const addrinfo* found = entries.get();
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    io::StreamSocket socket;
    made.outcome = socket.Connect(entry->ai_family, entry->ai_protocol, entry->ai_addr,
                                  entry->ai_addrlen, deadline);
    if (made.outcome == X11Socket::Outcome::failed) continue;
    if (made.outcome == X11Socket::Outcome::made) {
      made.target = TcpTarget(entry->ai_addr);
      made.descriptor = socket.Release();
    }
    break;
  }
  return made;
}

}  // namespace

X11Socket ConnectX11Socket(const X11DisplayName& name, long long deadline, X11NameLookup lookup) {
  std::string number = std::to_string(name.number);
  X11Socket made = name.local ? ConnectLocal(name.number, deadline)
                              : ConnectTcp(name.host, name.number, deadline, lookup);
  made.target.number = std::move(number);
  return made;
}

}  // namespace x11
