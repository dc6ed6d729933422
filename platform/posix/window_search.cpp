// PosixPlatform: other programs' windows, found and brought forward: the
// compositor's toplevels where a Wayland compositor lists them, then the X
// display's windows, then KDE's windows through KWin's scripting where KWin
// lists none, then the boxes of the first copy that it tells of.
#include "platform/posix/cp932_text.h"
#include "platform/posix/native_platform.h"

namespace {

// A toplevel of the compositor's list is told from an X window (32 bits) by
// this bit, a box of the first copy and a window of KWin's by these.
constexpr WindowHandle kToplevelBit = WindowHandle{1} << 32;
constexpr WindowHandle kBoxBit = WindowHandle{1} << 33;
constexpr WindowHandle kKWinBit = WindowHandle{1} << 34;

bool IsToplevel(WindowHandle window) { return (window & kToplevelBit) != 0; }
bool IsBox(WindowHandle window) { return (window & kBoxBit) != 0; }
bool IsKWin(WindowHandle window) { return (window & kKWinBit) != 0; }
desktop::KWinWindows::Id KWinOf(WindowHandle window) {
  return static_cast<desktop::KWinWindows::Id>(window & ~kKWinBit);
}
wayland::WaylandToplevels::Id ToplevelOf(WindowHandle window) { return window & ~kToplevelBit; }
WindowHandle FromToplevel(wayland::WaylandToplevels::Id toplevel) {
  return toplevel == 0 ? 0 : toplevel | kToplevelBit;
}

}  // namespace

WindowHandle PosixPlatform::FindWindow(const char* title) {
  // A display that went away during the run does not come back for it.
  if (title == nullptr || boxes_.Gone()) return 0;
  const bool listed = toplevels_.Available();
  // Without a compositor's list, a display or a first copy to ask there is
  // nothing to find, nor any title to convert.
  const bool asks = AsksFirstCopy();
  // KWin is asked only where its own Wayland interfaces are offered: no
  // other desktop loads its client.
  const bool kwin = !listed && toplevels_.OffersPlasmaInterfaces();
  if (!listed && !windows_.Available() && !asks && !kwin) return 0;
  const std::string utf8Title = posix::Cp932ToUtf8(title);
  // The list holds the X windows the compositor manages: one found there is
  // brought forward by the compositor, whatever its policy for X clients.
  if (listed) {
    if (const wayland::WaylandToplevels::Id found = toplevels_.Find(utf8Title)) {
      return FromToplevel(found);
    }
  }
  if (windows_.Available()) {
    if (const x11::X11Windows::Id found = windows_.Find(utf8Title)) return found;
  }
  if (kwin) {
    if (const desktop::KWinWindows::Id found = kwin_.Find(utf8Title)) return kKWinBit | found;
  }
  if (asks) {
    if (const std::size_t box = FindBox(utf8Title)) return kBoxBit | box;
  }
  return 0;
}

WindowHandle PosixPlatform::GetLastActivePopup(WindowHandle window) {
  // The first copy's box is its own last active pop-up.
  if (IsBox(window)) return window;
  if (IsKWin(window)) return kKWinBit | kwin_.LastActivePopup(KWinOf(window));
  if (!IsToplevel(window)) return windows_.LastActivePopup(window);
  const wayland::WaylandToplevels::Id toplevel = ToplevelOf(window);
  const wayland::WaylandToplevels::Id popup = toplevels_.LastActivePopup(toplevel);
  if (popup != toplevel || !windows_.Available()) return FromToplevel(popup);
  // A compositor that reports no parents (sway): an X window's pop-up is
  // still known through X, and found in the list by its title, so that the
  // compositor brings it forward too.
  const std::string title = toplevels_.Title(toplevel);
  const x11::X11Windows::Id owner = windows_.Find(title);
  const x11::X11Windows::Id xPopup = owner != 0 ? windows_.LastActivePopup(owner) : 0;
  if (xPopup == owner) return window;
  const std::string popupTitle = windows_.Title(xPopup);
  const wayland::WaylandToplevels::Id listed =
      popupTitle.empty() ? 0 : toplevels_.Find(popupTitle, toplevel);
  return listed != 0 ? FromToplevel(listed) : xPopup;
}

void PosixPlatform::BringWindowToTop(WindowHandle window) {
  if (IsBox(window)) {
    broughtForward_ = PresentBox(static_cast<std::size_t>(window & ~kBoxBit));
  } else if (IsKWin(window)) {
    broughtForward_ = kwin_.Activate(KWinOf(window));
  } else if (IsToplevel(window)) {
    broughtForward_ = toplevels_.Activate(ToplevelOf(window));
  } else {
    broughtForward_ = windows_.BringToTop(window);
  }
}

bool PosixPlatform::BringingForwardSent() { return broughtForward_; }

bool PosixPlatform::IsIconic(WindowHandle window) {
  // A box is never minimised: it has no button for it.
  if (IsBox(window)) return false;
  if (IsKWin(window)) return kwin_.IsMinimized(KWinOf(window));
  if (IsToplevel(window)) return toplevels_.IsMinimized(ToplevelOf(window));
  return windows_.IsIconic(window);
}

void PosixPlatform::ShowWindow(WindowHandle window, int command) {
  const posix::ShowAction action = posix::ShowActionOf(command);
  if (IsBox(window)) return;
  if (IsKWin(window)) {
    // Another program's window on KDE is brought back, never hidden or
    // minimised.
    if (action == posix::ShowAction::show) kwin_.Restore(KWinOf(window));
    return;
  }
  if (!IsToplevel(window)) {
    windows_.Show(window, action);
  } else if (action != posix::ShowAction::hide) {
    // A compositor's toplevel cannot be hidden by another program.
    toplevels_.SetMinimized(ToplevelOf(window), action == posix::ShowAction::minimise);
  }
}
