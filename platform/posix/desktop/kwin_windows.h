// KDE's windows, native and XWayland, found and brought forward through
// KWin's scripting interface, where the compositor lists no toplevels to
// clients. One script lists every window KWin manages (caption, whether it
// is minimised or active, the window it is transient for); titles are
// compared here, by the rule of every other search. Another brings one
// forward: unminimised, then made KWin's active window.
//
// The list is taken once for the run. A window's last active pop-up is the
// transient of it that is active, else the last one listed that is not
// minimised (KWin tells scripts no order of activation).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/desktop/kwin_scripting.h"

namespace desktop {

class KWinWindows {
 public:
  // A window's place in the list, from 1; 0 is none.
  using Id = std::size_t;

  struct Window {
    std::string id;  // KWin's internalId
    std::string title;
    bool minimized = false;
    bool active = false;
    std::string transientFor;  // the id of its owner; empty for none
  };

  KWinWindows(int answerMilliseconds, io::WaitBudget* budget)
      : scripting_(answerMilliseconds, budget) {}

  // Where the scripts are written: a folder only the user enters.
  void SetScriptFolder(const std::string& folder) { scripting_.SetFolder(folder); }

  // The first window titled `utf8Title`, or 0. The list is asked for at the
  // first call.
  Id Find(std::string_view utf8Title);
  Id LastActivePopup(Id window);
  // Unminimises the window and makes it KWin's active window; true when
  // KWin's script did so.
  bool Activate(Id window);
  bool IsMinimized(Id window) const;
  // Unminimises it (Activate does too).
  void Restore(Id window);

  // The windows a listing script reported; lines out of form are left out.
  static std::vector<Window> ReadList(std::string_view report);
  // A text percent-decoded as the scripts encode it (encodeURIComponent);
  // false when it is out of form.
  static bool Decode(std::string_view encoded, std::string* text);
  // Every byte of `text` percent-encoded, for a script's string literal.
  static std::string Encode(std::string_view text);
  // The last active pop-up of `windows`' window `window`.
  static Id LastActivePopupIn(const std::vector<Window>& windows, Id window);

 private:
  const Window* At(Id window) const;
  // Runs the script that brings `window` forward, unminimised; true when
  // it reported the window found.
  bool Raise(Id window);

  KWinScripting scripting_;
  bool listed_ = false;
  std::vector<Window> windows_;
};

}  // namespace desktop
