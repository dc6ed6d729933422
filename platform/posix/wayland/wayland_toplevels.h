// The toplevels a Wayland compositor lists for task bars
// (zwlr_foreign_toplevel_manager_v1, as wlroots-based compositors offer it):
// the window search over them, and the requests that bring one forward.
//
// The list is read once, with the connection, in two round trips: the
// globals, then the manager's toplevels and each one's title, state and
// parent up to its `done`. A toplevel counts once its `done` has come and
// until it is closed. Each later request waits for the compositor to have
// taken it, and so learns what changed meanwhile. The list is read as
// libwayland-client reads it: what the library would hand its listeners
// counts, even from a compositor that hung up once it had listed; a
// compositor that lists no toplevels, or one that sends what the library
// would refuse, adds no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/posix/wayland/wayland_connection.h"

namespace wayland {

class WaylandToplevels : private wayland::EventSink {
 public:
  // A toplevel's place in the list, from 1; 0 is none.
  using Id = std::uint64_t;

  // No answer is waited for longer than `answerMilliseconds`; `budget`,
  // when given, bounds all the waits together: once it is spent, the
  // compositor is lost for the run.
  explicit WaylandToplevels(
      int answerMilliseconds = wayland::WaylandConnection::kAnswerMilliseconds,
      io::WaitBudget* budget = nullptr)
      : connection_(answerMilliseconds, budget) {}

  // True when $WAYLAND_DISPLAY names a compositor that answered with its
  // list of toplevels, and it has not gone away nor stopped answering since.
  // The connection is made at the first call of any operation, and kept for
  // the run.
  bool Available() { return Open() && ListAtHand(); }
  // True when $WAYLAND_DISPLAY names a compositor that offers KDE Plasma's
  // own interfaces, as KWin does, whether or not it lists its toplevels.
  bool OffersPlasmaInterfaces() {
    Open();
    return plasma_;
  }

  // The first listed toplevel titled `utf8Title` (compared as X window
  // titles are) other than `other`, or 0.
  Id Find(std::string_view utf8Title, Id other = 0);
  // The title of a listed toplevel; empty for none.
  std::string Title(Id toplevel);
  // The activated toplevel whose parent is `toplevel`, else `toplevel`.
  Id LastActivePopup(Id toplevel);
  // Asks the compositor to activate the toplevel on its seat; true when the
  // compositor took the request (false without a seat, or once it has gone).
  bool Activate(Id toplevel);
  bool IsMinimized(Id toplevel);
  void SetMinimized(Id toplevel, bool minimized);

  // Lists the toplevels of the compositor at the other end of `descriptor`
  // (taken over) as a connection would; for tests.
  bool Start(int descriptor);

 private:
  struct Toplevel {
    std::uint32_t object = 0;
    bool done = false;
    bool closed = false;
    std::string title;
    std::uint32_t parent = 0;
    bool minimized = false;
    bool activated = false;
    // What comes before the next `done`.
    std::string nextTitle;
    std::uint32_t nextParent = 0;
    bool nextMinimized = false;
    bool nextActivated = false;
  };

  // The check that finds no compositor is here, inline, so that a run
  // without one executes none of the client's code.
  bool Open() {
    if (tried_) return ListAtHand();
    tried_ = true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' && Connect(name);
  }
  bool Connect(const char* name);
  // The list is at hand: the compositor still answers, or it hung up
  // right after listing.
  bool ListAtHand() const { return !connection_.Lost() || heldAfterHangUp_; }
  // The two round trips that read the list.
  bool List();
  bool RoundTrip() { return connection_.RoundTrip(*this); }
  bool Event(const wayland::Message& event) override;
  bool RegistryEvent(const wayland::Message& event);
  bool ManagerEvent(const wayland::Message& event);
  bool ToplevelEvent(Toplevel& toplevel, const wayland::Message& event);
  // The listed toplevel `toplevel` names, or null when it is none or closed.
  Toplevel* Listed(Id toplevel);
  // Sends a request without arguments, or with the seat, about `toplevel`.
  bool Request(const Toplevel& toplevel, std::uint16_t opcode, bool withSeat);

  wayland::WaylandConnection connection_;
  bool tried_ = false;
  bool heldAfterHangUp_ = false;
  std::uint32_t registry_ = 0;
  std::uint32_t manager_ = 0;
  std::uint32_t managerName_ = 0;
  std::uint32_t managerVersion_ = 0;
  std::uint32_t seat_ = 0;
  std::uint32_t seatName_ = 0;
  bool managerFinished_ = false;
  bool plasma_ = false;
  std::vector<Toplevel> toplevels_;
  // The open handles' places in toplevels_, by object id.
  std::unordered_map<std::uint32_t, std::size_t> handles_;
  std::size_t titleBytes_ = 0;
};

}  // namespace wayland
