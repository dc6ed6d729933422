/*
 * Carries Wayland messages over a Unix socket, with out_ holding requests not yet sent and in_
 * holding bytes not yet dispatched. RoundTrip drives the rest: it queues a sync request, sends
 * everything with WriteAll, then alternates Read and Dispatch until the sync's callback arrives.
 * Events for other objects go to the sink on the way. Failures while writing, reading or
 * dispatching end in Lose, which closes the socket and empties both buffers.
 */
#include "platform/posix/wayland/wayland_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_files/system_calls.h"

namespace wayland {
namespace {

constexpr std::size_t kReadChunk = 16384;
// As many descriptors as a compositor passes with one message at most.
constexpr std::size_t kMostDescriptors = 28;

}  // namespace

bool WaylandConnection::Open(const std::string& path) {
  const long long deadline = io::DeadlineAfter(answerMilliseconds_, budget_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path is refused too, which keeps room for the closing NUL that the
  // zeroed address supplies.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return socket_.Connect(AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                         deadline) == io::Connected::made;
}

void WaylandConnection::Start(int descriptor) {
  // The old connection goes first, so its unsent requests and half-read events cannot mix with the
  // new one's.
  Lose();
  hungUp_ = false;
  socket_.Adopt(descriptor);
}

void WaylandConnection::Lose() {
  socket_.Close();
  out_.clear();
  in_.clear();
}

bool WaylandConnection::RoundTrip(EventSink& sink) {
  if (Lost()) return false;
  const long long deadline = io::DeadlineAfter(answerMilliseconds_, budget_);
  const std::uint32_t sync = NewId();
  // The compositor handles requests in order, so the callback on this id shows that all requests
  // queued before it were processed.
  MessageWriter(out_, kDisplayObject, kDisplaySync).Uint(sync).End();
  if (!WriteAll(deadline)) return false;
  bool synced = false;
  // Whatever came before this round trip is handed on first.
  if (!Dispatch(sink, sync, &synced)) return false;
  // One deadline spans the write and all reads, so a stream of other events does not extend the
  // wait.
  while (!synced) {
    if (!Read(deadline) || !Dispatch(sink, sync, &synced)) return false;
  }
  return true;
}

bool WaylandConnection::WriteAll(long long deadline) {
  const io::Written written = socket_.WriteAll(out_, deadline);
  if (written == io::Written::all) {
    out_.clear();
    return true;
  }
  // Set before Lose, which leaves the flag alone, so the reason can still be told after the socket
  // is closed.
  hungUp_ = written == io::Written::hungUp;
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
    const ssize_t got =
        posix_files::Calls().recvmsg(socket_.Descriptor(), &header, MSG_CMSG_CLOEXEC);
    if (got > 0) {
      for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr;
           item = CMSG_NXTHDR(&header, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
          int passed = -1;
          std::memcpy(&passed, CMSG_DATA(item) + i * sizeof(int), sizeof passed);
          // Received descriptors belong to this process once recvmsg returns; none is used here,
          // so each is closed at once lest it leak.
          close(passed);
        }
      }
      in_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Reading is tried first and waiting comes only when nothing is there. A wait that runs out
      // loses the connection without marking it as hung up.
      if (socket_.Wait(POLLIN, deadline) > 0) continue;
      Lose();
      return false;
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
  // Stops right after the callback; events behind it stay in in_ for the next RoundTrip, which
  // dispatches them before reading.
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
      // The sink can end the connection by answering false.
      sane = sink.Event(event);
    }
  }
  if (!sane) {
    Lose();
    return false;
  }
  // Handled messages are removed in one go, and a message cut short stays at the front until Read
  // appends the rest.
  in_.erase(0, start);
  return true;
}

}  // namespace wayland
