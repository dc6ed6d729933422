// A connected stream socket whose every wait is bounded: the descriptor,
// held non-blocking and closed when it goes; the connect, the write of
// everything and the wait, each ending by a deadline (monotonic
// milliseconds, MonotonicMilliseconds) cut to what a budget has left, when
// one is given, and charged to it. The X and Wayland connections and the
// box socket speak their protocols over it. Its calls go through the table
// of posix_files/system_calls.h.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string_view>

#include "platform/posix/io/wait_budget.h"
#include "posix_files/file_helpers.h"

namespace io {

enum class Connected {
  made,
  slow,    // the time ran out first, or the listener's queue is full (a stopped server)
  failed,  // nothing listens there
};

enum class Written {
  all,
  late,    // the peer took no more before the deadline
  hungUp,  // the peer closed its end, or reset the connection
  failed,  // any other error, or the reader (below) gave up
};

// What a write does with the peer's answers while it waits for the peer to
// take more: a peer that waits to write its answers before it reads on
// would otherwise never read the rest.
class WhileWriting {
 public:
  // Reads what has come; false ends the write.
  virtual bool Readable() = 0;

 protected:
  ~WhileWriting() = default;
};

class StreamSocket {
 public:
  explicit StreamSocket(WaitBudget* budget = nullptr) : budget_(budget) {}
  // Takes over `descriptor`, a connected socket that is non-blocking already.
  StreamSocket(int descriptor, WaitBudget* budget) : budget_(budget), descriptor_(descriptor) {}

  bool Open() const { return descriptor_.get() >= 0; }
  int Descriptor() const { return descriptor_.get(); }
  // Takes over `descriptor`, a connected socket, and makes it non-blocking.
  void Adopt(int descriptor);
  // Gives the descriptor away: the caller's to close.
  int Release() { return descriptor_.Release(); }
  void Close() { descriptor_.Close(); }

  // Connects a new socket of `family` and `protocol` to `address`, in
  // place of any held; made: the socket holds it. None is begun when the
  // time is up already.
  Connected Connect(int family, int protocol, const sockaddr* address, socklen_t size,
                    long long deadline);

  // Waits for `events` until `deadline`. Answers the events that came,
  // every event asked for when the peer hung up or failed (the read or
  // write that follows meets it); 0 when the time ran out; -1 when the
  // wait itself failed.
  int Wait(short events, long long deadline);

  // Writes all of `bytes` by `deadline`. While the peer takes no more, what
  // it sends meanwhile goes to `reader`, when one is given.
  Written WriteAll(std::string_view bytes, long long deadline, WhileWriting* reader = nullptr);

  // Reads what has come without waiting, as recv does.
  ssize_t Receive(void* bytes, std::size_t size);

 private:
  // The time left from `now` until `deadline`, cut to the budget.
  long long Left(long long deadline, long long now) const;

  WaitBudget* budget_;
  posix_files::Descriptor descriptor_;
};

}  // namespace io
