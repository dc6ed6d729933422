// Windows of other programs on the X display: the window search and the
// calls that bring a window forward.
//
// A top-level window is a child of the root window, or, under a window
// manager, the client window that a frame holds: one of the clients the
// window manager lists, or, under one that lists none, the one with
// WM_STATE found below the frame; withdrawn windows (unmapped, without
// WM_STATE) do not count. Its title is
// _NET_WM_NAME (UTF-8), else WM_NAME. A window can vanish at any
// moment: a request about it then has no answer, and counts as none.
//
// The search speaks the X protocol itself over one connection and sends
// every request of a round before it reads any answer, so that a desktop of
// many windows costs a few round trips, not some per window. It reads the
// titles first: whether a window counts (a framed client's WM_STATE, an
// unmanaged window's mapping) is asked only where its title is the one
// wanted. The second search of a run, when nothing else came between, reuses the
// windows and titles the first found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/search/window_rules.h"
#include "platform/posix/x11/x11_connection.h"
#include "platform/posix/x11/x11_requests.h"
#include "platform/posix/x11/x11_window_tree.h"

namespace x11 {

class X11Windows {
 public:
  using Id = std::uint64_t;

  // `answerMilliseconds` bounds the set-up and every later wait for an
  // answer; `budget`, when given, all of them together: once it is spent,
  // the display is lost for the run.
  explicit X11Windows(int answerMilliseconds = X11Connection::kAnswerMilliseconds,
                      io::WaitBudget* budget = nullptr)
      : connection_(answerMilliseconds, budget) {}
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // True when $DISPLAY names a display that opens and answers in time, and
  // it has not gone away nor stopped answering since. The connection is made once, at the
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
  // The title of `window`, as a search reads it; empty when there is none,
  // or before any search.
  std::string Title(Id window);
  // Raises the window (its frame under a window manager) and asks the
  // window manager, where one runs, to activate it; true when the display
  // took the requests (false when there is none, or it went meanwhile).
  bool BringToTop(Id window);
  // True when the window's WM_STATE is iconic.
  bool IsIconic(Id window);
  // Hiding withdraws the window, minimising iconifies it, showing maps it.
  void Show(Id window, posix::ShowAction action);
  // Rings the display's bell, and waits until the display has taken it;
  // false when there is no display.
  bool Bell();

 private:
  template <typename Reply>
  using Cookie = X11Connection::Cookie<Reply>;
  using AtomCookie = Cookie<x11::InternAtomReply>;
  using TreeCookie = Cookie<x11::QueryTreeReply>;
  using PropertyCookie = Cookie<x11::GetPropertyReply>;
  using AttributesCookie = Cookie<x11::GetWindowAttributesReply>;
  // The most windows a climb from a window towards the root passes: a
  // server whose parents never reach the root (a loop) is not followed past
  // any depth a desktop has.
  static constexpr int kDeepestClimb = 64;
  struct Atoms {
    std::uint32_t wmState = 0;
    std::uint32_t netWmName = 0;
    std::uint32_t utf8String = 0;
    std::uint32_t compoundText = 0;
    std::uint32_t clientList = 0;
    std::uint32_t supportingWmCheck = 0;
    std::uint32_t activeWindow = 0;
    std::uint32_t wmChangeState = 0;
  };
  struct AtomName {
    const char* text;
    std::uint32_t Atoms::*slot;
  };
  // The atoms the search needs, asked with its first request, and those only
  // activation needs, asked when a window is activated.
  static constexpr AtomName kSearchAtoms[] = {
      {"WM_STATE", &Atoms::wmState},
      {"_NET_WM_NAME", &Atoms::netWmName},
      {"UTF8_STRING", &Atoms::utf8String},
      {"COMPOUND_TEXT", &Atoms::compoundText},
      {"_NET_CLIENT_LIST", &Atoms::clientList},
  };
  static constexpr AtomName kActivationAtoms[] = {
      {"_NET_SUPPORTING_WM_CHECK", &Atoms::supportingWmCheck},
      {"_NET_ACTIVE_WINDOW", &Atoms::activeWindow},
      {"WM_CHANGE_STATE", &Atoms::wmChangeState},
  };

  using TopLevel = X11TopLevel;
  // A top-level window of a search: the requests of its title, each
  // pending until its answer is taken, and the title the answers give.
  struct SearchedWindow {
    TopLevel window;
    PropertyCookie netName;  // _NET_WM_NAME
    PropertyCookie wmName;   // WM_NAME, asked where _NET_WM_NAME may be no title
    std::string title;
  };
  // A window whose _NET_WM_NAME a walk down from the root asked on its way,
  // before it was known whether the window is a top-level one.
  struct NameAsked {
    std::uint32_t window = 0;
    PropertyCookie netName;
  };
  // What a walk found: the top-level windows, top first (in each the
  // _NET_WM_NAME asked on the way, pending), and the _NET_WM_NAMEs asked on
  // the way of windows that turned out to be no top-level ones.
  struct Search {
    std::vector<SearchedWindow> windows;
    std::vector<PropertyCookie> strayNames;
  };
  struct Snapshot {
    bool taken = false;
    std::vector<SearchedWindow> windows;  // top first, their titles read
  };

  // The checks that find no display are here, inline, so that a run without
  // one executes none of the desktop library's code (docs/performance.md).
  bool Open() {
    if (tried_) return opened_;
    tried_ = true;
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' && Connect(name);
  }
  // Connects to the display `name` (Open's first call).
  bool Connect(const char* name);
  // The connection has not been lost; a lost one drops the last search.
  bool StillConnected();
  // Queues the InternAtom requests of `names` not yet asked; ReadAtoms
  // takes their answers.
  std::vector<AtomCookie> AskAtoms(const AtomName* names, std::size_t count);
  void ReadAtoms(const AtomName* names, const std::vector<AtomCookie>& asked);
  // The requests of the atoms only activation needs, the first time.
  std::vector<AtomCookie> AskActivationAtoms();
  TreeCookie AskTree(std::uint32_t window);
  PropertyCookie AskProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type,
                             std::uint32_t longLength);
  AttributesCookie AskAttributes(std::uint32_t window);
  // The answers; a request without one reads as no tree, an absent
  // property, an unmapped window.
  bool TreeAnswer(TreeCookie asked, x11::Tree* tree);
  x11::Property PropertyAnswer(PropertyCookie asked);
  unsigned MapStateAnswer(AttributesCookie asked);

  // The top-level windows; with `askNames`, the _NET_WM_NAME of the
  // windows likely to be top-level ones is asked on the way.
  Search TopLevelWindows(bool askNames);
  // Its steps: the root's children (false when there are none) and whether
  // a window manager lists its clients; under one that does, the listed
  // client each child of the root's frames, or 0; under none that does, the
  // tree below the root's children, walked down to the windows with
  // WM_STATE. Each gives the names it asked on the way.
  bool RootChildren(x11::Tree* rootTree, bool* clientListed);
  struct Framing {
    std::vector<std::uint32_t> framed;  // a root child's place: the client it frames, or 0
    std::vector<NameAsked> names;
  };
  Framing FramedClients(const std::vector<std::uint32_t>& rootChildren, bool askNames);
  struct Walk {
    std::vector<X11TreeNode> nodes;
    std::vector<NameAsked> names;
  };
  Walk WalkFrames(const std::vector<std::uint32_t>& rootChildren, bool askNames);
  // The search of the top-level windows among `nodes`, each taking the
  // name asked on the way of its own window.
  static Search WithNamesAsked(const std::vector<X11TreeNode>& nodes, std::size_t rootCount,
                               std::vector<NameAsked> names);
  PropertyCookie AskNetName(std::uint32_t window);
  PropertyCookie AskWmName(std::uint32_t window);
  // Asks what is not asked yet of the windows' titles, and reads them all;
  // the stray names are taken unread, so that the connection holds none.
  void ReadTitles(std::vector<SearchedWindow>& windows,
                  const std::vector<PropertyCookie>& strayNames);
  // Takes the window's pending _NET_WM_NAME; when it is the title (a
  // UTF8_STRING), true, the title set from it when read whole.
  bool TakeNetName(SearchedWindow& window);
  // The title that a WM_NAME reads as, in its encoding.
  std::string TitleOfWmName(x11::Property name);
  // Whether the window counts as one, as its check asks.
  bool CountsAsWindow(const TopLevel& window);
  Id TopLevelAncestor(Id window);
  bool WindowManagerRuns();
  void Sync();
  // A client message of `type` about `window` to the window manager (the
  // root window's substructure listeners).
  void SendToWindowManager(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                           std::uint32_t second);
  // Every operation but a search ends the reuse of the last search's windows.
  void DropSnapshot() { snapshot_ = Snapshot{}; }

  X11Connection connection_;
  Atoms atoms_;
  bool searchAtoms_ = false;
  bool activationAtoms_ = false;
  bool tried_ = false;
  bool opened_ = false;
  bool silent_ = false;
  Snapshot snapshot_;
};

}  // namespace x11
