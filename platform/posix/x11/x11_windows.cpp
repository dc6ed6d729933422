#include "platform/posix/x11/x11_windows.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/posix/x11/x11_library.h"

namespace desktop {
namespace {

constexpr int kFrameSearchDepth = 4;
constexpr std::uint32_t kActivationFromPager =
    2;                                     // _NET_ACTIVE_WINDOW source: a tool acting for the user
constexpr std::uint32_t kIconicState = 3;  // WM_STATE and WM_CHANGE_STATE
constexpr std::uint32_t kWholeProperty = 1U << 20;  // in 32-bit units
constexpr std::uint32_t kWholeName = 1000000;       // as much of WM_NAME as Xlib reads
constexpr int kSwHide = 0;
constexpr int kSwShowMinimized = 2;
constexpr int kSwMinimize = 6;
constexpr int kSwShowMinNoActive = 7;
constexpr std::uint32_t kToWindowManager =
    x11::kSubstructureRedirectMask | x11::kSubstructureNotifyMask;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Latin1ToUtf8(const unsigned char* text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Printable(unsigned char c, bool latin1) {
  return (c >= 0x20 && c <= 0x7E) || (latin1 && c >= 0xA0);
}

// A title of printable Latin-1 (STRING) or printable ASCII (UTF8_STRING)
// reads the same in every locale: no converter is needed for it.
bool PlainText(const std::string& bytes, bool latin1) {
  for (const char c : bytes) {
    if (!Printable(static_cast<unsigned char>(c), latin1)) return false;
  }
  return true;
}

// A lost connection is not the end of the run: Xlib's own handlers would
// end the process. These mark the converter's display lost and return; from
// then on Xlib answers every call on it without a reply.
int QuietIoError(Display*) { return 0; }
void MarkLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

// libX11 1.7 and later let a program outlive its display; older ones do not
// have the call.
SetIoErrorExitHandler ExitHandlerSetter() {
  static const SetIoErrorExitHandler setter = [] {
    SetIoErrorExitHandler found = nullptr;
    if (void* library = OpenLibrary(X11Library::kSoname)) {
      ResolveFunction(library, "XSetIOErrorExitHandler", found);
    }
    return found;
  }();
  return setter;
}

// One node of the window tree as far as the search walks it.
struct TreeNode {
  std::uint32_t id = 0;
  int depth = 0;  // how many levels further a frame is looked into
  bool hasWmState = false;
  std::size_t parent = 0;
  std::vector<std::size_t> children;
  std::uint32_t client = 0;  // of a child of the root's: the listed client it frames
};

// The client a frame holds: the first child with WM_STATE, else the first
// found below a child, depth first, `depth` levels down at most.
std::uint32_t ClientBelow(const std::vector<TreeNode>& nodes, std::size_t frame) {
  const TreeNode& node = nodes[frame];
  if (node.depth == 0) return 0;
  for (const std::size_t child : node.children) {
    if (nodes[child].hasWmState) return nodes[child].id;
  }
  for (const std::size_t child : node.children) {
    if (const std::uint32_t found = ClientBelow(nodes, child)) return found;
  }
  return 0;
}

}  // namespace

bool SameWindowTitle(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void X11Windows::CloseConverter() {
  // Without the exit handler, a display that has gone would end the process
  // here; the kernel closes the connection at the exit anyway.
  if (!converterLost_ || ExitHandlerSetter() != nullptr) x_->XCloseDisplay(converter_);
}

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

std::vector<X11Windows::Sequence> X11Windows::AskAtoms(const AtomName* names, std::size_t count) {
  std::vector<Sequence> asked;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = names[i].text;
    asked.push_back(connection_.Ask([&](std::string& out) { x11::InternAtom(out, name); }));
  }
  return asked;
}

void X11Windows::ReadAtoms(const AtomName* names, const std::vector<Sequence>& asked) {
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::optional<std::string_view> reply = connection_.Await(asked[i]);
    if (reply) atoms_.*names[i].slot = x11::InternAtomReply(*reply);
  }
}

std::vector<X11Windows::Sequence> X11Windows::AskActivationAtoms() {
  if (activationAtoms_) return {};
  activationAtoms_ = true;
  return AskAtoms(kActivationAtoms, std::size(kActivationAtoms));
}

X11Windows::Sequence X11Windows::AskTree(std::uint32_t window) {
  return connection_.Ask([&](std::string& out) { x11::QueryTree(out, window); });
}

X11Windows::Sequence X11Windows::AskProperty(std::uint32_t window, std::uint32_t property,
                                             std::uint32_t type, std::uint32_t longLength) {
  return connection_.Ask(
      [&](std::string& out) { x11::GetProperty(out, window, property, type, longLength); });
}

X11Windows::Sequence X11Windows::AskAttributes(std::uint32_t window) {
  return connection_.Ask([&](std::string& out) { x11::GetWindowAttributes(out, window); });
}

bool X11Windows::TreeAnswer(Sequence asked, x11::Tree* tree) {
  const std::optional<std::string_view> reply = connection_.Await(asked);
  return reply && x11::QueryTreeReply(*reply, tree);
}

x11::Property X11Windows::PropertyAnswer(Sequence asked) {
  const std::optional<std::string_view> reply = connection_.Await(asked);
  return reply ? x11::GetPropertyReply(*reply) : x11::Property{};
}

unsigned X11Windows::MapStateAnswer(Sequence asked) {
  const std::optional<std::string_view> reply = connection_.Await(asked);
  return reply ? x11::MapState(*reply) : x11::kMapStateUnmapped;
}

std::vector<X11Windows::TopLevel> X11Windows::TopLevelWindows(std::vector<TitleAsked>* titles) {
  std::vector<TopLevel> windows;
  const std::uint32_t root = connection_.Root();
  // The root's children, and whether a window manager lists its clients.
  const Sequence rootAsked = AskTree(root);
  const Sequence propertiesAsked =
      connection_.Ask([&](std::string& out) { x11::ListProperties(out, root); });
  if (!searchAtoms_) {
    searchAtoms_ = true;  // their requests go out with the root's
    ReadAtoms(kSearchAtoms, AskAtoms(kSearchAtoms, std::size(kSearchAtoms)));
  }
  x11::Tree rootTree;
  const bool rootAnswered = TreeAnswer(rootAsked, &rootTree);
  const std::optional<std::string_view> properties = connection_.Await(propertiesAsked);
  const std::vector<std::uint32_t> onRoot =
      properties ? x11::ListPropertiesReply(*properties) : std::vector<std::uint32_t>{};
  if (!rootAnswered || rootTree.children.empty()) return windows;
  const std::size_t rootCount = rootTree.children.size();

  // A listed client whose parent is a child of the root's is the window
  // that frame holds (the first listed, if it holds more): the window
  // manager manages it, so it is the top-level window. Whether it has
  // WM_STATE, and its frame none, is asked only if its title is wanted.
  // The titles of the listed clients are asked with their parents.
  std::vector<std::uint32_t> framed(rootCount, 0);
  if (std::find(onRoot.begin(), onRoot.end(), atoms_.clientList) != onRoot.end()) {
    const x11::Property clientList =
        PropertyAnswer(AskProperty(root, atoms_.clientList, x11::kAtomWindow, kWholeProperty));
    std::vector<std::uint32_t> clients;
    for (std::size_t i = 0; clientList.type == x11::kAtomWindow && i < clientList.items; ++i) {
      clients.push_back(clientList.Item32(i));
    }
    std::vector<Sequence> parentsAsked;
    for (const std::uint32_t client : clients) {
      parentsAsked.push_back(AskTree(client));
      if (titles != nullptr) titles->push_back({client, AskNetName(client)});
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> rootChild;  // a child, its place
    for (std::size_t i = 0; i < rootCount; ++i) rootChild.emplace_back(rootTree.children[i], i);
    std::sort(rootChild.begin(), rootChild.end());
    for (std::size_t c = 0; c < clients.size(); ++c) {
      x11::Tree tree;
      if (!TreeAnswer(parentsAsked[c], &tree)) continue;
      const auto frame = std::lower_bound(rootChild.begin(), rootChild.end(),
                                          std::pair<std::uint32_t, std::size_t>(tree.parent, 0));
      if (frame != rootChild.end() && frame->first == tree.parent && framed[frame->second] == 0) {
        framed[frame->second] = clients[c];
      }
    }
  }

  // The children of every other child of the root's, and its title: it is
  // the top-level window itself unless a window with WM_STATE is found
  // below it.
  std::vector<Sequence> treesAsked(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (framed[i] != 0) continue;
    treesAsked[i] = AskTree(rootTree.children[i]);
    if (titles != nullptr)
      titles->push_back({rootTree.children[i], AskNetName(rootTree.children[i])});
  }
  std::vector<x11::Tree> trees(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (treesAsked[i] != 0) TreeAnswer(treesAsked[i], &trees[i]);
  }

  // WM_STATE of any other child of the root's that holds windows: without
  // it, it is looked into. A child that holds none is itself the top-level
  // window, whose WM_STATE is asked only if its title is wanted.
  std::vector<TreeNode> nodes;
  for (std::size_t i = 0; i < rootCount; ++i) {
    nodes.push_back(TreeNode{rootTree.children[i], kFrameSearchDepth, false, 0, {}, framed[i]});
  }
  std::vector<Sequence> statesAsked(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (framed[i] != 0 || trees[i].children.empty()) continue;
    statesAsked[i] = AskProperty(nodes[i].id, atoms_.wmState, atoms_.wmState, 0);
  }
  std::vector<std::size_t> level;
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (statesAsked[i] == 0) continue;
    nodes[i].hasWmState = PropertyAnswer(statesAsked[i]).present;
    if (!nodes[i].hasWmState) level.push_back(i);
  }

  // They are looked into one level a round trip: the children of every
  // window of the level (known already for the root's children), then
  // their WM_STATE, each asked all together before any answer is read.
  bool childrenKnown = true;
  while (!level.empty()) {
    std::vector<x11::Tree> levelTrees(level.size());
    if (childrenKnown) {
      for (std::size_t i = 0; i < level.size(); ++i) levelTrees[i] = std::move(trees[level[i]]);
    } else {
      std::vector<Sequence> asked;
      for (const std::size_t index : level) asked.push_back(AskTree(nodes[index].id));
      for (std::size_t i = 0; i < level.size(); ++i) TreeAnswer(asked[i], &levelTrees[i]);
    }
    childrenKnown = false;
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const int depth = nodes[level[i]].depth - 1;
      for (const std::uint32_t child : levelTrees[i].children) {
        nodes.push_back(TreeNode{child, depth, false, level[i], {}, 0});
        nodes[level[i]].children.push_back(nodes.size() - 1);
        next.push_back(nodes.size() - 1);
      }
    }
    std::vector<Sequence> childStates;
    for (const std::size_t index : next) {
      childStates.push_back(AskProperty(nodes[index].id, atoms_.wmState, atoms_.wmState, 0));
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
      nodes[next[i]].hasWmState = PropertyAnswer(childStates[i]).present;
    }
    // A window below is looked into when none of its siblings has WM_STATE.
    level.clear();
    for (const std::size_t index : next) {
      const TreeNode& node = nodes[index];
      if (node.depth == 0) continue;
      bool clientBeside = false;
      for (const std::size_t sibling : nodes[node.parent].children) {
        clientBeside = clientBeside || nodes[sibling].hasWmState;
      }
      if (!clientBeside) level.push_back(index);
    }
  }

  // The root lists its children bottom first; the search wants the top first.
  for (std::size_t i = rootCount; i-- > 0;) {
    const TreeNode& child = nodes[i];
    if (child.client != 0) {
      windows.push_back({child.client, TopLevel::Counts::asFramedClient, child.id});
    } else if (child.hasWmState) {
      windows.push_back({child.id, TopLevel::Counts::always, 0});
    } else if (const std::uint32_t client = ClientBelow(nodes, i)) {
      windows.push_back({client, TopLevel::Counts::always, 0});
    } else {
      // No window manager frames it: it counts when it has WM_STATE or is
      // mapped. An unmapped window without WM_STATE is withdrawn, not a
      // window of the desktop: toolkits keep such helper windows (GDK's
      // group leader bears the program's name), and they must not be taken
      // for the program's boxes.
      windows.push_back(
          {child.id,
           statesAsked[i] != 0 ? TopLevel::Counts::whenMapped : TopLevel::Counts::withStateOrMapped,
           0});
    }
  }
  return windows;
}

std::string X11Windows::ConvertedTitle(std::uint32_t encoding, int format, const void* value,
                                       std::size_t items) {
  if (!converterTried_) {
    converterTried_ = true;
    // Xlib converts as the locale says; the program sets its locale only
    // where it is needed, and this is such a place.
    std::setlocale(LC_ALL, "");
    x_ = LoadOnce<X11Library>();
    if (x_ != nullptr) converter_ = x_->XOpenDisplay(std::getenv("DISPLAY"));
    if (converter_ != nullptr) {
      if (const SetIoErrorExitHandler setExitHandler = ExitHandlerSetter()) {
        x_->XSetIOErrorHandler(QuietIoError);
        setExitHandler(converter_, MarkLost, &converterLost_);
      }
    }
  }
  // Xlib holds format 32 items as longs, whatever the size of a long.
  std::vector<long> longs;
  if (format == 32) {
    const auto* items32 = static_cast<const std::uint32_t*>(value);
    longs.assign(items32, items32 + items);
    value = longs.data();
  }
  XTextProperty text{};
  text.value = static_cast<unsigned char*>(const_cast<void*>(value));
  text.encoding = encoding;
  text.format = format;
  text.nitems = items;
  std::string title;
  char** list = nullptr;
  int count = 0;
  if (converter_ != nullptr && !converterLost_ &&
      x_->Xutf8TextPropertyToTextList(converter_, &text, &list, &count) >= Success &&
      list != nullptr) {
    for (int i = 0; i < count; ++i) title += list[i];
    x_->XFreeStringList(list);
  } else if (format == 8) {
    // WM_NAME of type STRING is Latin-1.
    title = Latin1ToUtf8(static_cast<const unsigned char*>(value), items);
  }
  return title;
}

X11Windows::Sequence X11Windows::AskNetName(std::uint32_t window) {
  return AskProperty(window, atoms_.netWmName, atoms_.utf8String, kWholeProperty);
}

std::vector<std::string> X11Windows::Titles(const std::vector<TopLevel>& windows,
                                            std::vector<TitleAsked> asked) {
  // _NET_WM_NAME, asked already for the listed clients.
  std::sort(asked.begin(), asked.end(),
            [](const TitleAsked& a, const TitleAsked& b) { return a.window < b.window; });
  std::vector<Sequence> netNames;
  for (const TopLevel& window : windows) {
    const auto early =
        std::lower_bound(asked.begin(), asked.end(), window.id,
                         [](const TitleAsked& a, std::uint32_t id) { return a.window < id; });
    if (early != asked.end() && early->window == window.id && early->sequence != 0) {
      netNames.push_back(early->sequence);
      early->sequence = 0;
    } else {
      netNames.push_back(AskNetName(window.id));
    }
  }
  std::vector<std::string> titles(windows.size());
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    x11::Property netName = PropertyAnswer(netNames[i]);
    if (netName.present && netName.format == 8) {
      titles[i] = std::move(netName.bytes);
    } else {
      unnamed.push_back(i);
    }
  }
  // The early answers no top-level window took.
  for (const TitleAsked& early : asked) {
    if (early.sequence != 0) connection_.Await(early.sequence);
  }
  // WM_NAME, where there is no _NET_WM_NAME.
  std::vector<Sequence> names;
  for (const std::size_t i : unnamed) {
    names.push_back(
        AskProperty(windows[i].id, x11::kAtomWmName, x11::kAnyPropertyType, kWholeName));
  }
  for (std::size_t n = 0; n < unnamed.size(); ++n) {
    x11::Property name = PropertyAnswer(names[n]);
    std::string& title = titles[unnamed[n]];
    if (!name.present) {
      title.clear();
    } else if (name.format == 8 && name.type == x11::kAtomString && PlainText(name.bytes, true)) {
      title = Latin1ToUtf8(reinterpret_cast<const unsigned char*>(name.bytes.data()),
                           name.bytes.size());
    } else if (name.format == 8 && name.type == atoms_.utf8String && PlainText(name.bytes, false)) {
      title = std::move(name.bytes);
    } else {
      title = ConvertedTitle(name.type, name.format, name.bytes.data(), name.items);
    }
  }
  return titles;
}

bool X11Windows::Counts(const TopLevel& window) {
  switch (window.counts) {
    case TopLevel::Counts::always:
      return true;
    case TopLevel::Counts::whenMapped:
      return MapStateAnswer(AskAttributes(window.id)) != x11::kMapStateUnmapped;
    case TopLevel::Counts::asFramedClient: {
      // As the window manager manages its clients: WM_STATE on the client,
      // none on its frame.
      const Sequence client = AskProperty(window.id, atoms_.wmState, atoms_.wmState, 0);
      const Sequence frame = AskProperty(window.frame, atoms_.wmState, atoms_.wmState, 0);
      const bool clientHasWmState = PropertyAnswer(client).present;
      return clientHasWmState && !PropertyAnswer(frame).present;
    }
    case TopLevel::Counts::withStateOrMapped: {
      const Sequence state = AskProperty(window.id, atoms_.wmState, atoms_.wmState, 0);
      const Sequence attributes = AskAttributes(window.id);
      const bool hasWmState = PropertyAnswer(state).present;
      return MapStateAnswer(attributes) != x11::kMapStateUnmapped || hasWmState;
    }
  }
  return false;
}

X11Windows::Id X11Windows::Find(std::string_view utf8Title) {
  if (!Available()) return 0;
  if (!snapshot_.taken) {
    std::vector<TitleAsked> asked;
    std::vector<TopLevel> windows = TopLevelWindows(&asked);
    std::vector<std::string> titles = Titles(windows, std::move(asked));
    if (connection_.Lost()) return 0;
    snapshot_.windows = std::move(windows);
    snapshot_.titles = std::move(titles);
    snapshot_.taken = true;
  }
  for (std::size_t i = 0; i < snapshot_.windows.size(); ++i) {
    if (!SameWindowTitle(snapshot_.titles[i], utf8Title)) continue;
    if (Counts(snapshot_.windows[i])) return snapshot_.windows[i].id;
  }
  if (connection_.Lost()) DropSnapshot();
  return 0;
}

X11Windows::Id X11Windows::LastActivePopup(Id window) {
  DropSnapshot();
  if (window == 0 || !Available()) return window;
  const std::vector<TopLevel> candidates = TopLevelWindows(nullptr);
  std::vector<Sequence> owners;
  std::vector<Sequence> attributes;
  for (const TopLevel& candidate : candidates) {
    owners.push_back(AskProperty(candidate.id, x11::kAtomWmTransientFor, x11::kAtomWindow, 1));
    attributes.push_back(AskAttributes(candidate.id));
  }
  Id found = window;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const x11::Property owner = PropertyAnswer(owners[i]);
    const unsigned mapState = MapStateAnswer(attributes[i]);
    if (found != window || candidates[i].id == window) continue;
    const bool transientForWindow = owner.type == x11::kAtomWindow && owner.format == 32 &&
                                    owner.items != 0 && owner.Item32(0) == window;
    // A pop-up that counts at all is mapped: only mapped ones are wanted.
    if (transientForWindow && mapState != x11::kMapStateUnmapped) found = candidates[i].id;
  }
  return found;
}

X11Windows::Id X11Windows::TopLevelAncestor(Id window) {
  Id current = window;
  while (true) {
    x11::Tree tree;
    if (!TreeAnswer(AskTree(static_cast<std::uint32_t>(current)), &tree)) return current;
    if (tree.parent == x11::kNone || tree.parent == connection_.Root()) return current;
    current = tree.parent;
  }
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
  connection_.Await(connection_.Ask([](std::string& out) { x11::GetInputFocus(out); }));
}

void X11Windows::BringToTop(Id window) {
  DropSnapshot();
  if (window == 0 || !Available()) return;
  const std::vector<Sequence> atomsAsked = AskActivationAtoms();  // sent with the first request
  const auto id = static_cast<std::uint32_t>(window);
  const auto frame = static_cast<std::uint32_t>(TopLevelAncestor(window));
  ReadAtoms(kActivationAtoms, atomsAsked);
  connection_.Tell([&](std::string& out) { x11::RaiseWindow(out, frame); });
  if (frame != id) connection_.Tell([&](std::string& out) { x11::RaiseWindow(out, id); });
  if (WindowManagerRuns()) {
    SendToWindowManager(id, atoms_.activeWindow, kActivationFromPager, x11::kCurrentTime);
  } else if (MapStateAnswer(AskAttributes(id)) == x11::kMapStateViewable) {
    connection_.Tell([&](std::string& out) { x11::SetInputFocus(out, id, x11::kRevertToParent); });
  }
  Sync();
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

void X11Windows::Show(Id window, int command) {
  DropSnapshot();
  if (window == 0 || !Available()) return;
  const auto id = static_cast<std::uint32_t>(window);
  const std::uint32_t root = connection_.Root();
  switch (command) {
    case kSwHide: {
      // Withdrawing: unmapped, and the window manager told so even when the
      // window is iconic (then it has nothing to unmap).
      connection_.Tell([&](std::string& out) { x11::UnmapWindow(out, id); });
      const std::string event = x11::UnmapNotifyEvent(root, id);
      connection_.Tell(
          [&](std::string& out) { x11::SendEvent(out, root, kToWindowManager, event); });
      break;
    }
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive: {
      // Iconifying is asked of the window manager.
      ReadAtoms(kActivationAtoms, AskActivationAtoms());
      SendToWindowManager(id, atoms_.wmChangeState, kIconicState, 0);
      break;
    }
    default:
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

}  // namespace desktop
