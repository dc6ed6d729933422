#include "platform/posix/wayland/wayland_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/bounded_poll.h"
#include "platform/posix/monotonic_clock.h"

namespace wayland {
namespace {

constexpr std::size_t kReadChunk = 16384;
// As many descriptors as a compositor passes with one message at most.
constexpr std::size_t kMostDescriptors = 28;

}  // namespace

long long WaylandConnection::AnswerDeadline() const {
  const long long now = posix::MonotonicMilliseconds();
  const long long deadline = now + answerMilliseconds_;
  return budget_ != nullptr ? budget_->Cut(deadline, now) : deadline;
}

bool WaylandConnection::Open(const std::string& path) {
  const long long deadline = AnswerDeadline();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return false;
  descriptor_ = descriptor;
  int connected = -1;
  do {
    connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected < 0 && errno == EINTR);
  if (connected < 0 && errno == EINPROGRESS && Wait(POLLOUT, deadline)) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      connected = 0;
    }
  }
  if (connected < 0) Lose();
  return !Lost();
}

void WaylandConnection::Start(int descriptor) {
  Lose();
  hungUp_ = false;
  descriptor_ = descriptor;
  fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
}

void WaylandConnection::Lose() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  out_.clear();
  in_.clear();
}

bool WaylandConnection::RoundTrip(EventSink& sink) {
  if (Lost()) return false;
  const long long deadline = AnswerDeadline();
  const std::uint32_t sync = NewId();
  MessageWriter(out_, kDisplayObject, kDisplaySync).Uint(sync).End();
  if (!WriteAll(deadline)) return false;
  bool synced = false;
  // Whatever came before this round trip is handed on first.
  if (!Dispatch(sink, sync, &synced)) return false;
  while (!synced) {
    if (!Read(deadline) || !Dispatch(sink, sync, &synced)) return false;
  }
  return true;
}

bool WaylandConnection::WriteAll(long long deadline) {
  std::size_t written = 0;
  while (written < out_.size()) {
    const ssize_t sent =
        send(descriptor_, out_.data() + written, out_.size() - written, MSG_NOSIGNAL);
    if (sent > 0) {
      written += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!Wait(POLLOUT, deadline)) return false;
    } else {
      hungUp_ = sent < 0 && (errno == EPIPE || errno == ECONNRESET);
      Lose();
      return false;
    }
  }
  out_.clear();
  return true;
}

bool WaylandConnection::Wait(short events, long long deadline) {
  if (posix::PollUntil(descriptor_, events, deadline, budget_) > 0) return true;
  Lose();
  return false;
}

bool WaylandConnection::Read(long long deadline) {
  while (true) {
    char chunk[kReadChunk];
    iovec vector{chunk, sizeof chunk};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(descriptor_, &header, MSG_CMSG_CLOEXEC);
    if (got > 0) {
      for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr;
           item = CMSG_NXTHDR(&header, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
          int passed = -1;
          std::memcpy(&passed, CMSG_DATA(item) + i * sizeof(int), sizeof passed);
          close(passed);
        }
      }
      in_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!Wait(POLLIN, deadline)) return false;
      continue;
    }
    // The compositor closed the connection, or it failed.
    hungUp_ = got == 0 || errno == ECONNRESET;
    Lose();
    return false;
  }
}

bool WaylandConnection::Dispatch(EventSink& sink, std::uint32_t sync, bool* synced) {
  std::size_t start = 0;
  bool sane = true;
  while (sane && !*synced) {
    Message event;
    std::size_t size = 0;
    const Framing framing = NextMessage(std::string_view(in_).substr(start), &event, &size);
    if (framing == Framing::incomplete) break;
    if (framing == Framing::malformed) {
      sane = false;
      break;
    }
    start += size;
    if (event.object == kDisplayObject) {
      // An error is the compositor's word that the client erred: the end of
      // the connection. A deleted id needs nothing: ids are not reused.
      sane = event.opcode == kDisplayDeleteId;
    } else if (event.object == sync) {
      sane = event.opcode == kCallbackDone;
      *synced = true;
    } else {
      sane = sink.Event(event);
    }
  }
  if (!sane) {
    Lose();
    return false;
  }
  in_.erase(0, start);
  return true;
}

}  // namespace wayland
