// A connection to a Wayland compositor that speaks the wire protocol itself:
// the socket, the requests written together at the next round trip, and the
// events handed on as they come. Every wait is bounded: a compositor that
// does not answer in time, goes away, or sends what is no message is taken
// for gone, and the connection is lost from then on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/io/stream_socket.h"
#include "platform/posix/io/wait_budget.h"
#include "platform/posix/wayland/wayland_wire.h"

namespace wayland {

// The display object every connection starts with, and its messages.
inline constexpr std::uint32_t kDisplayObject = 1;
inline constexpr std::uint16_t kDisplaySync = 0;
inline constexpr std::uint16_t kDisplayGetRegistry = 1;
inline constexpr std::uint16_t kDisplayError = 0;
inline constexpr std::uint16_t kDisplayDeleteId = 1;
inline constexpr std::uint16_t kCallbackDone = 0;
// Objects the compositor makes have ids from here on.
inline constexpr std::uint32_t kFirstServerObject = 0xFF000000;

// Takes the events of a round trip, in order; false when the event is
// nonsense (an opcode the object does not have, arguments that do not
// read), which loses the connection.
class EventSink {
 public:
  virtual bool Event(const Message& event) = 0;

 protected:
  ~EventSink() = default;
};

class WaylandConnection {
 public:
  static constexpr int kAnswerMilliseconds = 2000;

  // `budget`, when given, bounds every wait of the connection in all.
  explicit WaylandConnection(int answerMilliseconds = kAnswerMilliseconds,
                             io::WaitBudget* budget = nullptr)
      : answerMilliseconds_(answerMilliseconds), budget_(budget), socket_(budget) {}
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Connects to the compositor's socket at `path`; false when none listens
  // there within the answer time.
  bool Open(const std::string& path);
  // Takes over `descriptor`, a socket connected to a compositor.
  void Start(int descriptor);

  bool Lost() const { return !socket_.Open(); }
  // The connection was lost because the compositor closed it (not because
  // it sent nonsense or did not answer in time).
  bool HungUp() const { return hungUp_; }
  void Lose();

  // A new object id of the client's.
  std::uint32_t NewId() { return nextId_++; }
  // The requests queued for the next round trip: append with MessageWriter.
  std::string& Requests() { return out_; }

  // Writes the queued requests and a sync, and hands every event that comes
  // before the sync is answered to `sink`, within the answer time; false
  // when the connection is lost, now or before.
  bool RoundTrip(EventSink& sink);

 private:
  bool WriteAll(long long deadline);
  // Reads what has come, closing any descriptors passed along with it (the
  // messages read here carry none); false when the connection closed.
  bool Read(long long deadline);
  // Hands on the whole messages read; false on nonsense. Sets `synced`
  // when the callback `sync` is answered.
  bool Dispatch(EventSink& sink, std::uint32_t sync, bool* synced);

  int answerMilliseconds_;
  io::WaitBudget* budget_;
  io::StreamSocket socket_;
  bool hungUp_ = false;
  std::uint32_t nextId_ = 2;
  std::string out_;
  std::string in_;
};

}  // namespace wayland
