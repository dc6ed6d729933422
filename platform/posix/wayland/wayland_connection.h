// A connection to a Wayland compositor that speaks the wire protocol itself:
// the socket, the requests written together at the next round trip, and the
// events handed on as they come. Every wait is bounded: a compositor that
// does not answer in time, goes away, or sends what is no message is taken
// for gone, and the connection is lost from then on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/wayland/wayland_wire.h"

namespace desktop::wayland {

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

  explicit WaylandConnection(int answerMilliseconds = kAnswerMilliseconds)
      : answerMilliseconds_(answerMilliseconds) {}
  ~WaylandConnection() {
    if (descriptor_ >= 0) Lose();
  }
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Connects to the compositor's socket at `path`; false when none listens
  // there by `deadline` (on NowMilliseconds' clock).
  bool Open(const std::string& path, long long deadline);
  // Takes over `descriptor`, a socket connected to a compositor.
  void Start(int descriptor);

  bool Lost() const { return descriptor_ < 0; }
  void Lose();

  // A new object id of the client's.
  std::uint32_t NewId() { return nextId_++; }
  // The requests queued for the next round trip: append with MessageWriter.
  std::string& Requests() { return out_; }

  // Writes the queued requests and a sync, and hands every event that comes
  // before the sync is answered to `sink`. No answer is waited for past
  // `limit` nor longer than the answer time; false when the connection is
  // lost, now or before.
  bool RoundTrip(EventSink& sink, long long limit);

  static long long NowMilliseconds();

 private:
  bool WriteAll(long long deadline);
  // Waits for `events` by `deadline`; false when the time ran out or the
  // poll failed.
  bool Wait(short events, long long deadline);
  // Reads what has come, closing any descriptors passed along with it (the
  // messages read here carry none); false when the connection closed.
  bool Read(long long deadline);
  // Hands on the whole messages read; false on nonsense. Sets `synced`
  // when the callback `sync` is answered.
  bool Dispatch(EventSink& sink, std::uint32_t sync, bool* synced);

  int answerMilliseconds_;
  int descriptor_ = -1;
  std::uint32_t nextId_ = 2;
  std::string out_;
  std::string in_;
};

}  // namespace desktop::wayland
