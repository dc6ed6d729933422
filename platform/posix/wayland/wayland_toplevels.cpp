#include "platform/posix/wayland/wayland_toplevels.h"

#include <algorithm>

#include "platform/posix/search/window_rules.h"

namespace wayland {
namespace {

using wayland::ArgumentReader;
using wayland::Message;
using wayland::MessageWriter;

constexpr std::string_view kManagerInterface = "zwlr_foreign_toplevel_manager_v1";
constexpr std::string_view kSeatInterface = "wl_seat";
// The manager's version whose events this client reads (3 adds `parent`).
constexpr std::uint32_t kManagerVersion = 3;
constexpr std::uint32_t kSeatVersion = 1;
// Interfaces of KDE Plasma's that only KWin offers every client (other
// compositors offer some of KWin's own, org_kde_kwin_*, too).
constexpr std::string_view kPlasmaInterfaces[] = {"org_kde_plasma_virtual_desktop_management",
                                                  "kde_output_device_v2", "org_kde_plasma_shell"};

// The messages this client uses, numbered in the order the protocols'
// descriptions give them.
// wl_registry: the request bind, the events global and global_remove.
constexpr std::uint16_t kRegistryBind = 0;
constexpr std::uint16_t kRegistryGlobal = 0;
constexpr std::uint16_t kRegistryGlobalRemove = 1;
// zwlr_foreign_toplevel_manager_v1: the events toplevel and finished.
constexpr std::uint16_t kManagerToplevel = 0;
constexpr std::uint16_t kManagerFinished = 1;
// zwlr_foreign_toplevel_handle_v1: its events, the requests used, and the
// values of its `state` that count.
enum ToplevelEvents : std::uint16_t {
  kTitle,
  kAppId,
  kOutputEnter,
  kOutputLeave,
  kState,
  kDone,
  kClosed,
  kParent,
};
constexpr std::uint16_t kSetMinimized = 2;
constexpr std::uint16_t kUnsetMinimized = 3;
constexpr std::uint16_t kActivate = 4;
constexpr std::uint16_t kDestroy = 7;
constexpr std::uint32_t kStateMinimized = 1;
constexpr std::uint32_t kStateActivated = 2;

// More than a desktop can hold: a compositor that lists more is not
// believed, rather than spending the memory.
constexpr std::size_t kMostToplevels = 10000;
constexpr std::size_t kMostTitleBytes = std::size_t{8} << 20;

std::string SocketPath(const char* name) {
  if (name[0] == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  return std::string(runtime) + "/" + name;
}

}  // namespace

bool WaylandToplevels::Connect(const char* name) {
  const std::string path = SocketPath(name);
  return connection_.Open(path) && List();
}

bool WaylandToplevels::Start(int descriptor) {
  tried_ = true;
  connection_.Start(descriptor);
  return List();
}

bool WaylandToplevels::List() {
  registry_ = connection_.NewId();
  MessageWriter(connection_.Requests(), wayland::kDisplayObject, wayland::kDisplayGetRegistry)
      .Uint(registry_)
      .End();
  if (!RoundTrip() || managerName_ == 0) {
    // No list of toplevels is offered: nothing to find here.
    connection_.Lose();
    return false;
  }
  manager_ = connection_.NewId();
  MessageWriter(connection_.Requests(), registry_, kRegistryBind)
      .Uint(managerName_)
      .String(kManagerInterface)
      .Uint(std::min(managerVersion_, kManagerVersion))
      .Uint(manager_)
      .End();
  if (seatName_ != 0) {
    seat_ = connection_.NewId();
    MessageWriter(connection_.Requests(), registry_, kRegistryBind)
        .Uint(seatName_)
        .String(kSeatInterface)
        .Uint(kSeatVersion)
        .Uint(seat_)
        .End();
  }
  if (RoundTrip()) return true;
  // A compositor that hung up once it had listed its toplevels leaves
  // what it listed, as libwayland-client would have handed it on: they are
  // found, though nothing more can be asked of the compositor.
  heldAfterHangUp_ =
      connection_.HungUp() && std::any_of(toplevels_.begin(), toplevels_.end(),
                                          [](const Toplevel& toplevel) { return toplevel.done; });
  return heldAfterHangUp_;
}

bool WaylandToplevels::Event(const Message& event) {
  if (event.object == registry_) return RegistryEvent(event);
  if (event.object == manager_ && manager_ != 0) return ManagerEvent(event);
  const auto handle = handles_.find(event.object);
  if (handle != handles_.end()) return ToplevelEvent(toplevels_[handle->second], event);
  // The seat's events, and those of a toplevel already destroyed.
  return true;
}

bool WaylandToplevels::RegistryEvent(const Message& event) {
  ArgumentReader in(event.arguments);
  std::uint32_t name = 0;
  if (event.opcode == kRegistryGlobalRemove) return in.Uint(&name);
  std::string_view interface;
  std::uint32_t version = 0;
  if (event.opcode != kRegistryGlobal || !in.Uint(&name) || !in.String(&interface) ||
      !in.Uint(&version)) {
    return false;
  }
  // The first manager and the first seat that can be bound are the ones
  // used; a global of version 0 cannot be, and is passed over like those
  // of other interfaces.
  if (name == 0 || version == 0) return true;
  for (const std::string_view plasma : kPlasmaInterfaces) plasma_ = plasma_ || interface == plasma;
  if (interface == kManagerInterface && managerName_ == 0) {
    managerName_ = name;
    managerVersion_ = version;
  } else if (interface == kSeatInterface && seatName_ == 0) {
    seatName_ = name;
  }
  return true;
}

bool WaylandToplevels::ManagerEvent(const Message& event) {
  if (event.opcode == kManagerFinished) {
    managerFinished_ = true;
    return event.arguments.empty();
  }
  ArgumentReader in(event.arguments);
  std::uint32_t object = 0;
  if (event.opcode != kManagerToplevel || !in.Uint(&object) || managerFinished_ ||
      object < wayland::kFirstServerObject || toplevels_.size() >= kMostToplevels) {
    return false;
  }
  if (!handles_.emplace(object, toplevels_.size()).second) return false;
  toplevels_.push_back(Toplevel{});
  toplevels_.back().object = object;
  return true;
}

bool WaylandToplevels::ToplevelEvent(Toplevel& toplevel, const Message& event) {
  ArgumentReader in(event.arguments);
  std::string_view text;
  std::uint32_t object = 0;
  switch (event.opcode) {
    case kTitle:
      if (!in.String(&text)) return false;
      titleBytes_ = titleBytes_ - toplevel.nextTitle.size() + text.size();
      if (titleBytes_ > kMostTitleBytes) return false;
      toplevel.nextTitle = text;
      return true;
    case kAppId:
      return in.String(&text);
    case kOutputEnter:
    case kOutputLeave:
      return in.Uint(&object);
    case kState: {
      if (!in.Array(&text) || text.size() % 4 != 0) return false;
      toplevel.nextMinimized = false;
      toplevel.nextActivated = false;
      for (std::size_t at = 0; at < text.size(); at += 4) {
        const std::uint32_t state = wayland::ReadUint(text, at);
        if (state == kStateMinimized) toplevel.nextMinimized = true;
        if (state == kStateActivated) toplevel.nextActivated = true;
      }
      return true;
    }
    case kDone:
      toplevel.done = true;
      toplevel.title = toplevel.nextTitle;
      toplevel.parent = toplevel.nextParent;
      toplevel.minimized = toplevel.nextMinimized;
      toplevel.activated = toplevel.nextActivated;
      return event.arguments.empty();
    case kClosed:
      // Closed for good: the handle is let go, and a late event for it is
      // no longer read.
      toplevel.closed = true;
      MessageWriter(connection_.Requests(), toplevel.object, kDestroy).End();
      handles_.erase(toplevel.object);
      toplevel.object = 0;
      return event.arguments.empty();
    case kParent:
      if (!in.Uint(&object)) return false;
      toplevel.nextParent = object;
      return true;
    default:
      return false;
  }
}

WaylandToplevels::Toplevel* WaylandToplevels::Listed(Id toplevel) {
  if (toplevel == 0 || toplevel > toplevels_.size() || !Available()) return nullptr;
  Toplevel& listed = toplevels_[toplevel - 1];
  return listed.done && !listed.closed ? &listed : nullptr;
}

WaylandToplevels::Id WaylandToplevels::Find(std::string_view utf8Title, Id other) {
  if (!Available()) return 0;
  for (std::size_t i = 0; i < toplevels_.size(); ++i) {
    const Toplevel& toplevel = toplevels_[i];
    if (i + 1 != other && toplevel.done && !toplevel.closed &&
        posix::SameWindowTitle(toplevel.title, utf8Title)) {
      return i + 1;
    }
  }
  return 0;
}

std::string WaylandToplevels::Title(Id toplevel) {
  const Toplevel* listed = Listed(toplevel);
  return listed != nullptr ? listed->title : std::string();
}

WaylandToplevels::Id WaylandToplevels::LastActivePopup(Id toplevel) {
  const Toplevel* owner = Listed(toplevel);
  if (owner == nullptr) return toplevel;
  for (std::size_t i = 0; i < toplevels_.size(); ++i) {
    const Toplevel& child = toplevels_[i];
    if (i + 1 != toplevel && child.done && !child.closed && child.activated &&
        child.parent == owner->object) {
      return i + 1;
    }
  }
  return toplevel;
}

bool WaylandToplevels::Request(const Toplevel& toplevel, std::uint16_t opcode, bool withSeat) {
  MessageWriter request(connection_.Requests(), toplevel.object, opcode);
  if (withSeat) request.Uint(seat_);
  request.End();
  return RoundTrip();
}

bool WaylandToplevels::Activate(Id toplevel) {
  const Toplevel* listed = Listed(toplevel);
  return listed != nullptr && seat_ != 0 && Request(*listed, kActivate, true);
}

bool WaylandToplevels::IsMinimized(Id toplevel) {
  const Toplevel* listed = Listed(toplevel);
  return listed != nullptr && listed->minimized;
}

void WaylandToplevels::SetMinimized(Id toplevel, bool minimized) {
  const Toplevel* listed = Listed(toplevel);
  if (listed != nullptr) Request(*listed, minimized ? kSetMinimized : kUnsetMinimized, false);
}

}  // namespace wayland
