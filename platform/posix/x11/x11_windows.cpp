#include "platform/posix/x11/x11_windows.h"

#include <utility>

namespace x11 {
namespace {

constexpr std::uint32_t kActivationFromPager =
    2;                                     // _NET_ACTIVE_WINDOW source: a tool acting for the user
constexpr std::uint32_t kIconicState = 3;  // WM_STATE and WM_CHANGE_STATE
constexpr std::uint32_t kWholeProperty = 1U << 20;  // in 32-bit units
constexpr std::uint32_t kToWindowManager =
    x11::kSubstructureRedirectMask | x11::kSubstructureNotifyMask;

}  // namespace

bool X11Windows::Connect(const char* name) {
  switch (connection_.Open(name)) {
    case X11Connection::Outcome::connected:
      opened_ = true;
      break;
    case X11Connection::Outcome::silent:
      // A server that takes the connection but never answers (stopped) is
      // no display.
      silent_ = true;
      break;
    case X11Connection::Outcome::failed:
      break;
  }
  return opened_;
}

bool X11Windows::StillConnected() {
  // A server that went or stopped answering is gone for the run.
  if (connection_.Lost()) DropSnapshot();
  return !connection_.Lost();
}

void X11Windows::Forget() {
  DropSnapshot();
  connection_.Lose();
}

X11Windows::TreeCookie X11Windows::AskTree(std::uint32_t window) {
  return connection_.Ask<x11::QueryTreeReply>(
      [&](std::string& out) { x11::QueryTree(out, window); });
}

X11Windows::PropertyCookie X11Windows::AskProperty(std::uint32_t window, std::uint32_t property,
                                                   std::uint32_t type, std::uint32_t longLength) {
  return connection_.Ask<x11::GetPropertyReply>(
      [&](std::string& out) { x11::GetProperty(out, window, property, type, longLength); });
}

X11Windows::AttributesCookie X11Windows::AskAttributes(std::uint32_t window) {
  return connection_.Ask<x11::GetWindowAttributesReply>(
      [&](std::string& out) { x11::GetWindowAttributes(out, window); });
}

bool X11Windows::TreeAnswer(TreeCookie asked, x11::Tree* tree) {
  const std::optional<x11::QueryTreeReply> reply = connection_.Await(asked);
  return reply && x11::ReadTree(*reply, tree);
}

x11::Property X11Windows::PropertyAnswer(PropertyCookie asked) {
  const std::optional<x11::GetPropertyReply> reply = connection_.Await(asked);
  return reply ? x11::ReadProperty(*reply) : x11::Property{};
}

unsigned X11Windows::MapStateAnswer(AttributesCookie asked) {
  const std::optional<x11::GetWindowAttributesReply> reply = connection_.Await(asked);
  return reply ? x11::MapState(*reply) : x11::kMapStateUnmapped;
}

bool X11Windows::CountsAsWindow(const TopLevel& window) {
  switch (window.check) {
    case TopLevel::WindowCheck::always:
      return true;
    case TopLevel::WindowCheck::whenMapped:
      return MapStateAnswer(AskAttributes(window.id)) != x11::kMapStateUnmapped;
    case TopLevel::WindowCheck::asFramedClient: {
      // As the window manager manages its clients: WM_STATE on the client,
      // none on its frame.
      const PropertyCookie client = AskProperty(window.id, atoms_.wmState, atoms_.wmState, 0);
      const PropertyCookie frame = AskProperty(window.frame, atoms_.wmState, atoms_.wmState, 0);
      const bool clientHasWmState = PropertyAnswer(client).present;
      return clientHasWmState && !PropertyAnswer(frame).present;
    }
    case TopLevel::WindowCheck::withStateOrMapped: {
      const PropertyCookie state = AskProperty(window.id, atoms_.wmState, atoms_.wmState, 0);
      const AttributesCookie attributes = AskAttributes(window.id);
      const bool hasWmState = PropertyAnswer(state).present;
      return MapStateAnswer(attributes) != x11::kMapStateUnmapped || hasWmState;
    }
  }
  return false;
}

X11Windows::Id X11Windows::Find(std::string_view utf8Title) {
  if (!Available()) return 0;
  if (!snapshot_.taken) {
    Search search = TopLevelWindows(true);
    ReadTitles(search.windows, search.strayNames);
    if (connection_.Lost()) return 0;
    snapshot_.windows = std::move(search.windows);
    snapshot_.taken = true;
  }
  for (const SearchedWindow& searched : snapshot_.windows) {
    if (!posix::SameWindowTitle(searched.title, utf8Title)) continue;
    if (CountsAsWindow(searched.window)) return searched.window.id;
  }
  if (connection_.Lost()) DropSnapshot();
  return 0;
}

X11Windows::Id X11Windows::LastActivePopup(Id window) {
  DropSnapshot();
  if (window == 0 || !Available()) return window;
  // One record a candidate: what is asked of it, then what the answers say.
  struct Candidate {
    std::uint32_t id;
    PropertyCookie owner;
    AttributesCookie attributes;
  };
  std::vector<Candidate> candidates;
  for (const SearchedWindow& searched : TopLevelWindows(false).windows) {
    const std::uint32_t id = searched.window.id;
    candidates.push_back(
        {id, AskProperty(id, x11::kAtomWmTransientFor, x11::kAtomWindow, 1), AskAttributes(id)});
  }
  Id found = window;
  for (const Candidate& candidate : candidates) {
    const x11::Property owner = PropertyAnswer(candidate.owner);
    const unsigned mapState = MapStateAnswer(candidate.attributes);
    if (found != window || candidate.id == window) continue;
    const bool transientForWindow = owner.type == x11::kAtomWindow && owner.format == 32 &&
                                    owner.items != 0 && owner.Item32(0) == window;
    // A pop-up that counts at all is mapped: only mapped ones are wanted.
    if (transientForWindow && mapState != x11::kMapStateUnmapped) found = candidate.id;
  }
  return found;
}

X11Windows::Id X11Windows::TopLevelAncestor(Id window) {
  // A server whose parents never reach the root (a loop) is not followed
  // past any depth a desktop has.
  Id current = window;
  for (int level = 0; level < kDeepestClimb; ++level) {
    x11::Tree tree;
    if (!TreeAnswer(AskTree(static_cast<std::uint32_t>(current)), &tree)) return current;
    if (tree.parent == x11::kNone || tree.parent == connection_.Root()) return current;
    current = tree.parent;
  }
  return window;
}

bool X11Windows::WindowManagerRuns() {
  const x11::Property onRoot = PropertyAnswer(
      AskProperty(connection_.Root(), atoms_.supportingWmCheck, x11::kAtomWindow, kWholeProperty));
  if (!onRoot.present || onRoot.items == 0) return false;
  // A stale property left by a window manager that has gone names a window
  // that no longer points at itself.
  const std::uint32_t wmWindow = onRoot.Item32(0);
  const x11::Property onChild = PropertyAnswer(
      AskProperty(wmWindow, atoms_.supportingWmCheck, x11::kAtomWindow, kWholeProperty));
  return onChild.present && onChild.items > 0 && onChild.Item32(0) == wmWindow;
}

// Waits until the server has handled every request sent so far.
void X11Windows::Sync() {
  connection_.Await(
      connection_.Ask<x11::GetInputFocusReply>([](std::string& out) { x11::GetInputFocus(out); }));
}

bool X11Windows::BringToTop(Id window) {
  DropSnapshot();
  if (window == 0 || !Available()) return false;
  const std::vector<AtomCookie> atomsAsked = AskActivationAtoms();  // sent with the first request
  const auto id = static_cast<std::uint32_t>(window);
  const auto frame = static_cast<std::uint32_t>(TopLevelAncestor(window));
  ReadAtoms(kActivationAtoms, atomsAsked);
  // The server's time, for the activation: a window manager takes a time
  // of 0 for a client's fault. A property changed on a window of the
  // program's own tells it; the event comes before the next answer.
  const std::uint32_t clock = connection_.NewId();
  const std::uint32_t root = connection_.Root();
  connection_.Tell([&](std::string& out) { x11::CreatePropertyWindow(out, clock, root); });
  connection_.Tell([&](std::string& out) { x11::TouchProperty(out, clock, x11::kAtomWmName); });
  connection_.Tell([&](std::string& out) { x11::DestroyWindow(out, clock); });
  const AttributesCookie frameAsked = AskAttributes(frame);
  const bool managed = WindowManagerRuns();
  // A frame that its window manager keeps override-redirect (i3's, icewm's,
  // fluxbox's) is raised by the window manager as it activates the window:
  // raised here, the server would restack it behind the window manager's
  // back, and the window manager, keeping its own order, would put the
  // windows over it back over its pop-up instead.
  const std::optional<x11::GetWindowAttributesReply> frameAttributes =
      connection_.Await(frameAsked);
  const bool frameUnstacked = frameAttributes && x11::OverrideRedirect(*frameAttributes);
  if (!managed || !frameUnstacked) {
    connection_.Tell([&](std::string& out) { x11::RaiseWindow(out, frame); });
  }
  if (frame != id) connection_.Tell([&](std::string& out) { x11::RaiseWindow(out, id); });
  if (managed) {
    SendToWindowManager(id, atoms_.activeWindow, kActivationFromPager, connection_.PropertyTime());
  } else if (MapStateAnswer(AskAttributes(id)) == x11::kMapStateViewable) {
    connection_.Tell([&](std::string& out) { x11::SetInputFocus(out, id, x11::kRevertToParent); });
  }
  Sync();
  return !connection_.Lost();
}

void X11Windows::SendToWindowManager(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                                     std::uint32_t second) {
  const std::string event = x11::ClientMessageEvent(window, type, first, second);
  const std::uint32_t root = connection_.Root();
  connection_.Tell([&](std::string& out) { x11::SendEvent(out, root, kToWindowManager, event); });
}

bool X11Windows::IsIconic(Id window) {
  DropSnapshot();
  if (window == 0 || !Available()) return false;
  const x11::Property state = PropertyAnswer(AskProperty(
      static_cast<std::uint32_t>(window), atoms_.wmState, atoms_.wmState, kWholeProperty));
  return state.present && state.Item32(0) == kIconicState;
}

void X11Windows::Show(Id window, posix::ShowAction action) {
  DropSnapshot();
  if (window == 0 || !Available()) return;
  const auto id = static_cast<std::uint32_t>(window);
  const std::uint32_t root = connection_.Root();
  switch (action) {
    case posix::ShowAction::hide: {
      // Withdrawing: unmapped, and the window manager told so even when the
      // window is iconic (then it has nothing to unmap).
      connection_.Tell([&](std::string& out) { x11::UnmapWindow(out, id); });
      const std::string event = x11::UnmapNotifyEvent(root, id);
      connection_.Tell(
          [&](std::string& out) { x11::SendEvent(out, root, kToWindowManager, event); });
      break;
    }
    case posix::ShowAction::minimise: {
      // Iconifying is asked of the window manager.
      ReadAtoms(kActivationAtoms, AskActivationAtoms());
      SendToWindowManager(id, atoms_.wmChangeState, kIconicState, 0);
      break;
    }
    case posix::ShowAction::show:
      // Mapping an iconic window asks the window manager to restore it.
      connection_.Tell([&](std::string& out) { x11::MapWindow(out, id); });
      break;
  }
  Sync();
}

bool X11Windows::Bell() {
  DropSnapshot();
  if (!Available()) return false;
  connection_.Tell([](std::string& out) { x11::Bell(out); });
  // Answered once the display has rung it: a connection closed at once
  // after the request can lose the ring.
  Sync();
  return true;
}

}  // namespace x11
