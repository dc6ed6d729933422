// Windows of other programs on the X display: the window search and the
// calls that bring a window forward.
//
// A top-level window is a child of the root window, or, under a window
// manager, the client window (the one with WM_STATE) that a frame holds;
// withdrawn windows (unmapped, without WM_STATE) do not count. Its title is
// _NET_WM_NAME (UTF-8), else WM_NAME. A window can vanish at any
// moment: a request about it then has no answer, and counts as none.
//
// The search speaks the X protocol through xcb and sends every request of
// one level of the window tree before it reads any answer, so that a desktop
// of many windows costs a few round trips, not some per window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;
struct xcb_connection_t;

namespace desktop {

struct X11Library;
struct XcbLibrary;

// Titles compare as Windows' window search compares them: whole, ASCII
// letters without case, every other byte as it is.
bool SameWindowTitle(std::string_view a, std::string_view b);

class X11Windows {
 public:
  using Id = std::uint64_t;

  X11Windows() = default;
  ~X11Windows() {
    if (connection_ != nullptr || converter_ != nullptr) Close();
  }
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // True when $DISPLAY names a display that opens and answers within 2 s,
  // and it has not gone away since. The connection is made once, at the
  // first call of any operation, and kept for the run.
  bool Available() { return Open() && StillConnected(); }
  // True when $DISPLAY names a display that took the connection but did not
  // answer in time.
  bool Silent() {
    Open();
    return silent_;
  }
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
  struct Atoms {
    std::uint32_t wmState = 0;
    std::uint32_t netWmName = 0;
    std::uint32_t utf8String = 0;
    std::uint32_t supportingWmCheck = 0;
    std::uint32_t activeWindow = 0;
    std::uint32_t wmChangeState = 0;
    std::uint32_t clientList = 0;
  };
  // A top-level window; one that no window manager frames counts only when
  // it is mapped, which is asked of it only when it is wanted.
  struct TopLevel {
    std::uint32_t id = 0;
    bool countsWhenMapped = false;
  };

  // The checks that find no display are here, inline, so that a run without
  // one executes none of the desktop library's code (docs/performance.md).
  bool Open() {
    if (tried_) return connection_ != nullptr;
    tried_ = true;
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' && Connect(name);
  }
  // Connects to the display `name` (Open's first call).
  bool Connect(const char* name);
  // The connection has not failed (it fails for good when the server goes).
  bool StillConnected();
  // Closes the connection and the converter's display.
  void Close();
  const Atoms& InternAtoms();
  std::vector<TopLevel> TopLevelWindows();
  std::vector<std::string> Titles(const std::vector<TopLevel>& windows);
  bool Mapped(std::uint32_t window);
  std::string ConvertedTitle(std::uint32_t encoding, int format, const void* value,
                             std::size_t items);
  Id TopLevelAncestor(Id window);
  bool WindowManagerRuns();
  void Sync();
  // A client message of `type` about `window` to the window manager (the
  // root window's substructure listeners).
  void SendToWindowManager(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                           std::uint32_t second);

  const XcbLibrary* xcb_ = nullptr;
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  Atoms atoms_;
  bool atomsInterned_ = false;
  bool tried_ = false;
  bool silent_ = false;
  bool lost_ = false;
  // libX11, opened the first time a title needs its converter.
  const X11Library* x_ = nullptr;
  _XDisplay* converter_ = nullptr;
  bool converterTried_ = false;
  bool converterLost_ = false;
};

}  // namespace desktop
