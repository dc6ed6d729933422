// A connection to an X server that speaks the protocol itself: the socket,
// the authorisation, the set-up, and requests and their replies.
//
// Requests are queued and written together at the next wait, so that a
// round of them costs one write and one wait. Replies are matched to their
// requests by sequence number; an error for a request means it has no
// answer (a window that went away meanwhile); events are skipped, but for
// the time a PropertyNotify carries. Every
// wait is bounded: a server that does not answer in time is taken for
// gone, and the connection is lost from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/io/stream_socket.h"
#include "platform/posix/io/wait_budget.h"
#include "platform/posix/x11/x11_authority.h"

namespace x11 {

class X11Connection : private io::WhileWriting {
 public:
  enum class Outcome {
    connected,
    silent,  // the server took the connection but did not answer in time
    failed,  // no such display, or it refused the set-up
  };
  using Sequence = std::uint64_t;
  // A request's sequence number, typed by its reply: `Reply` is one of the
  // reply types of x11_requests.h, which only that reply's reader takes.
  // A cookie of sequence 0 stands for a request not made.
  template <typename Reply>
  struct Cookie {
    Sequence sequence = 0;
    bool Asked() const { return sequence != 0; }
  };

  static constexpr int kAnswerMilliseconds = 2000;

  // `budget`, when given, bounds every wait of the connection in all.
  explicit X11Connection(int answerMilliseconds = kAnswerMilliseconds,
                         io::WaitBudget* budget = nullptr)
      : answerMilliseconds_(answerMilliseconds), budget_(budget), socket_(budget) {}
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // Connects to the display `name` names (as $DISPLAY does) with the user's
  // cookie for it; the set-up reply must come within the answer time from
  // the call.
  Outcome Open(const char* name);
  // Makes the set-up over `descriptor`, a socket connected to a server,
  // which the connection takes over; `deadline` is on the monotonic clock
  // (io::MonotonicMilliseconds).
  Outcome Start(int descriptor, const X11Cookie* cookie, int screen, long long deadline);

  // The root window of the screen that the display name chose.
  std::uint32_t Root() const { return root_; }
  // A new id for a resource the client makes.
  std::uint32_t NewId();
  // The server's time in the latest PropertyNotify event, or 0 (CurrentTime).
  std::uint32_t PropertyTime() const { return propertyTime_; }

  // True once the server has gone, stopped answering, or Lose was called.
  bool Lost() const { return lost_; }
  void Lose();

  // Queues a request that `encode` appends to the buffer it is given; Ask
  // for one that has a reply, of type `Reply`, Tell for one that has none.
  template <typename Reply, typename Encode>
  Cookie<Reply> Ask(Encode encode) {
    encode(out_);
    return {Queued(true)};
  }
  template <typename Encode>
  void Tell(Encode encode) {
    encode(out_);
    Queued(false);
  }

  // The whole reply (its 32-byte header included) to the request of
  // `cookie`, valid until the next call on the connection; none when the
  // server answered it with an error, when it was answered already, when it
  // was not made, or when the connection is lost. Writes the queued requests
  // first; waits up to the answer time.
  template <typename Reply>
  std::optional<Reply> Await(Cookie<Reply> cookie) {
    const std::optional<std::string_view> bytes = TakeReply(cookie.sequence);
    if (!bytes) return std::nullopt;
    return Reply{*bytes};
  }
  // Writes the queued requests; false when the connection is lost.
  bool Flush();

  // The full sequence number of a response's 16 bits, `last` being the full
  // number of the latest request sent (responses never come before their
  // requests).
  static Sequence Widen(std::uint16_t received, Sequence last);

 private:
  Sequence Queued(bool withReply);
  // The reply to request `sequence`, as Await gives it.
  std::optional<std::string_view> TakeReply(Sequence sequence);
  bool WriteAll(long long deadline);
  // The server's answers read while a write waits for it to take more.
  bool Readable() override { return ReadOnce() >= 0; }
  // Reads what the server has sent without waiting: 1 when something came,
  // 0 when nothing was there, -1 when the connection is lost.
  int ReadOnce();
  // Reads what the server sends by `deadline`; false when the connection
  // is lost (or the time ran out).
  bool Receive(long long deadline);
  // Files the whole responses read: replies and errors by their request,
  // events dropped.
  void FileResponses();

  int answerMilliseconds_;
  io::WaitBudget* budget_;
  io::StreamSocket socket_;
  std::uint32_t root_ = 0;
  std::uint32_t idBase_ = 0;
  std::uint32_t idMask_ = 0;
  std::uint32_t idsMade_ = 0;
  std::uint32_t propertyTime_ = 0;
  bool lost_ = false;
  bool timedOut_ = false;
  bool setUp_ = false;
  std::string out_;
  std::string in_;
  std::size_t inStart_ = 0;
  Sequence sent_ = 0;
  Sequence answered_ = 0;  // the latest request a response came for
  // One entry a request since firstEntry_, while any of them has a reply not
  // yet taken: the replies' bytes are kept in replies_.
  enum class State : std::uint8_t { noReply, awaited, replied, failed, taken };
  struct Entry {
    State state = State::noReply;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  std::vector<Entry> entries_;
  Sequence firstEntry_ = 1;
  std::size_t open_ = 0;  // entries awaited, or replied and not taken
  std::string replies_;
};

}  // namespace x11
