// Windows of other programs on the X display: the window search and the
// calls that bring a window forward.
//
// A top-level window is a child of the root window, or, under a window
// manager, the client window (the one with WM_STATE) that a frame holds;
// withdrawn windows (unmapped, without WM_STATE) do not count. Its title is
// _NET_WM_NAME (UTF-8), else WM_NAME. A window can vanish at any
// moment, so every request runs with X errors trapped, not fatal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace desktop {

struct X11Library;

// Titles compare as Windows' window search compares them: whole, ASCII
// letters without case, every other byte as it is.
bool SameWindowTitle(std::string_view a, std::string_view b);

class X11Windows {
 public:
  using Id = std::uint64_t;

  X11Windows() = default;
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // True when $DISPLAY names a display that opens and answers within 2 s,
  // and it has not gone away since. The connection is made once, at the
  // first call of any operation, and kept for the run.
  bool Available();
  // True when $DISPLAY names a display that took the connection but did not
  // answer in time.
  bool Silent();
  // The display has gone away: no call touches it from now on.
  void Forget();

  // The top-most top-level window titled `utf8Title`, or 0.
  Id Find(std::string_view utf8Title);
  // The top-most mapped window transient for `window`, else `window`.
  Id LastActivePopup(Id window);
  // Raises the window (its frame under a window manager) and asks the
  // window manager, where one runs, to activate it.
  void BringToTop(Id window);
  // True when the window's WM_STATE is iconic.
  bool IsIconic(Id window);
  // Windows' show commands: hide withdraws, minimise iconifies, every other
  // command (restore, show, ...) maps the window.
  void Show(Id window, int command);
  // Rings the display's bell; false when there is no display.
  bool Bell();

 private:
  bool Open();
  std::vector<Id> TopLevelWindows();
  Id ClientBelow(Id frame, int depth);
  bool HasWmState(Id window);
  bool IsMapped(Id window);
  std::string Title(Id window);
  Id TopLevelAncestor(Id window);
  bool WindowManagerRuns();
  unsigned long InternAtom(const char* name);

  const X11Library* x_ = nullptr;
  _XDisplay* display_ = nullptr;
  bool tried_ = false;
  bool silent_ = false;
  bool lost_ = false;
};

}  // namespace desktop
