#include "platform/posix/search/box_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/io/stream_socket.h"

namespace posix {
namespace {

constexpr char kTitles = 'T';
constexpr char kPresent = 'P';
constexpr char kPresented = 'Y';
constexpr char kNoSuchBox = 'N';
// An answer with more titles than this is none a first copy gives.
constexpr std::size_t kLongestAnswer = 64 * 1024;

// The address of `path`; false when it does not fit.
bool AddressOf(const std::string& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when the peer of `socket` runs as this process's user.
bool PeerIsOwnUser(int socket) {
#ifdef SO_PEERCRED
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
#else
  uid_t user = 0;
  gid_t group = 0;
  return getpeereid(socket, &user, &group) == 0 && user == geteuid();
#endif
}

// What comes on `socket` until its peer shuts it; nullopt when more than
// `limit` bytes come, or the deadline passes first.
std::optional<std::string> ReadToEnd(io::StreamSocket& socket, std::size_t limit,
                                     long long deadline) {
  std::string data;
  char chunk[4096];
  while (true) {
    const ssize_t got = socket.Receive(chunk, sizeof chunk);
    if (got == 0) return data;
    if (got > 0) {
      data.append(chunk, static_cast<std::size_t>(got));
      if (data.size() > limit) return std::nullopt;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (socket.Wait(POLLIN, deadline) <= 0) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
}

// The answer to `request`, or nullopt when it is out of form.
std::optional<std::string> Answer(const std::string& request, BoxRequests& requests) {
  if (request == std::string(1, kTitles)) {
    std::string answer;
    for (const std::string& title : requests.ShownTitles()) {
      if (title.find('\0') != std::string::npos) continue;
      answer += title;
      answer += '\0';
    }
    return answer;
  }
  if (request.size() < 2 || request[0] != kPresent) return std::nullopt;
  const std::size_t end = request.find('\0', 1);
  if (end == std::string::npos) return std::nullopt;
  const std::string token = request.substr(end + 1);
  if (token.find('\0') != std::string::npos) return std::nullopt;
  const bool presented = requests.Present(request.substr(1, end - 1), token);
  return std::string(1, presented ? kPresented : kNoSuchBox);
}

}  // namespace

std::string BoxSocketPath(const std::string& lockPath) {
  constexpr std::string_view kLockSuffix = ".lock";
  std::string path = lockPath;
  if (path.size() >= kLockSuffix.size() &&
      path.compare(path.size() - kLockSuffix.size(), kLockSuffix.size(), kLockSuffix) == 0) {
    path.resize(path.size() - kLockSuffix.size());
  }
  return path + ".box";
}

bool BoxSocketServer::Listen(const std::string& path) {
  if (listener_ >= 0) return true;
  sockaddr_un address{};
  if (!AddressOf(path, &address)) return false;
  // What a killed copy left is a socket no one listens on; anything else
  // in its place is not this program's and stays.
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode) || unlink(path.c_str()) != 0) return false;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return false;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    close(listener);
    return false;
  }
  listener_ = listener;
  path_ = path;
  return true;
}

void BoxSocketServer::Close() {
  if (listener_ < 0) return;
  close(listener_);
  listener_ = -1;
  unlink(path_.c_str());
}

void BoxSocketServer::ServeOne(BoxRequests& requests) {
  if (listener_ < 0) return;
  io::StreamSocket peer(accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK),
                        nullptr);
  if (!peer.Open() || !PeerIsOwnUser(peer.Descriptor())) return;
  const long long deadline = io::MonotonicMilliseconds() + answerMilliseconds_;
  const std::optional<std::string> request = ReadToEnd(peer, kLongestBoxRequest, deadline);
  if (request) {
    if (const std::optional<std::string> answer = Answer(*request, requests)) {
      peer.WriteAll(*answer, deadline);
    }
  }
}

std::optional<std::string> BoxSocketClient::Ask(const std::string& path,
                                                const std::string& request) {
  sockaddr_un address{};
  if (!AddressOf(path, &address) || (budget_ != nullptr && budget_->Spent())) return std::nullopt;
  io::StreamSocket peer(budget_);
  const long long deadline = io::MonotonicMilliseconds() + answerMilliseconds_;
  // A Unix socket connects at once, or not at all (nothing there, a socket
  // nobody listens on, a listener with a full queue).
  if (peer.Connect(AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                   deadline) != io::Connected::made ||
      !PeerIsOwnUser(peer.Descriptor())) {
    return std::nullopt;
  }
  if (peer.WriteAll(request, deadline) != io::Written::all ||
      shutdown(peer.Descriptor(), SHUT_WR) != 0) {
    return std::nullopt;
  }
  return ReadToEnd(peer, kLongestAnswer, deadline);
}

std::vector<std::string> BoxSocketClient::Titles(const std::string& path) {
  std::vector<std::string> titles;
  const std::optional<std::string> answer = Ask(path, std::string(1, kTitles));
  // Every title ends with its NUL; an answer cut short is out of form.
  if (!answer || (!answer->empty() && answer->back() != '\0')) return titles;
  std::size_t begin = 0;
  while (begin < answer->size()) {
    const std::size_t end = answer->find('\0', begin);
    titles.push_back(answer->substr(begin, end - begin));
    begin = end + 1;
  }
  return titles;
}

bool BoxSocketClient::Present(const std::string& path, const std::string& title,
                              const std::string& token) {
  if (title.find('\0') != std::string::npos || token.find('\0') != std::string::npos) return false;
  std::string request(1, kPresent);
  request += title;
  request += '\0';
  request += token;
  const std::optional<std::string> answer = Ask(path, request);
  return answer && *answer == std::string(1, kPresented);
}

}  // namespace posix
