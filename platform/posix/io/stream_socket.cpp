#include "platform/posix/io/stream_socket.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

#include "posix_files/system_calls.h"

namespace io {

void StreamSocket::Adopt(int descriptor) {
  descriptor_.Reset(descriptor);
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

Connected StreamSocket::Connect(int family, int protocol, const sockaddr* address, socklen_t size,
                                long long deadline) {
  Close();
  if (Left(deadline, MonotonicMilliseconds()) <= 0) return Connected::slow;  // no time to begin
  const posix_files::SystemCalls& calls = posix_files::Calls();
  descriptor_.Reset(calls.socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol));
  if (!Open()) return Connected::failed;
  int result = 0;
  do {
    result = calls.connect(Descriptor(), address, size);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Connected::made;
  // A Unix listener whose queue is full answers EAGAIN at once.
  Connected outcome = errno == EAGAIN ? Connected::slow : Connected::failed;
  if (errno == EINPROGRESS) {  // a TCP connect going on
    const int ready = Wait(POLLOUT, deadline);
    int error = 0;
    socklen_t length = sizeof error;
    if (ready > 0 && getsockopt(Descriptor(), SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
      outcome = error == 0           ? Connected::made
                : error == ETIMEDOUT ? Connected::slow
                                     : Connected::failed;
    } else {
      outcome = ready == 0 ? Connected::slow : Connected::failed;
    }
  }
  if (outcome != Connected::made) Close();
  return outcome;
}

long long StreamSocket::Left(long long deadline, long long now) const {
  return (budget_ != nullptr ? budget_->Cut(deadline, now) : deadline) - now;
}

int StreamSocket::Wait(short events, long long deadline) {
  pollfd watched{Descriptor(), events, 0};
  while (true) {
    const long long now = MonotonicMilliseconds();
    const long long left = Left(deadline, now);
    if (left <= 0) return 0;
    const int ready = posix_files::Calls().poll(&watched, 1, static_cast<int>(left));
    if (budget_ != nullptr) budget_->SpendSince(now);
    if (ready > 0) return (watched.revents & (POLLHUP | POLLERR)) != 0 ? events : watched.revents;
    if (ready < 0 && errno != EINTR) return -1;
  }
}

Written StreamSocket::WriteAll(std::string_view bytes, long long deadline, WhileWriting* reader) {
  const short events = reader != nullptr ? POLLOUT | POLLIN : POLLOUT;
  while (!bytes.empty()) {
    const ssize_t sent = posix_files::Calls().send(Descriptor(), bytes.data(), bytes.size(),
                                                   MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = Wait(events, deadline);
      if (ready == 0) return Written::late;
      if (ready < 0) return Written::failed;
      if ((ready & POLLIN) != 0 && reader != nullptr && !reader->Readable()) {
        return Written::failed;
      }
    } else {
      return sent < 0 && (errno == EPIPE || errno == ECONNRESET) ? Written::hungUp
                                                                 : Written::failed;
    }
  }
  return Written::all;
}

ssize_t StreamSocket::Receive(void* bytes, std::size_t size) {
  return posix_files::Calls().recv(Descriptor(), bytes, size, MSG_DONTWAIT);
}

}  // namespace io
