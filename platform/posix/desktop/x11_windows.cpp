#include "platform/posix/desktop/x11_windows.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/posix/desktop/display_probe.h"
#include "platform/posix/desktop/x11_library.h"
#include "platform/posix/desktop/xcb_library.h"

namespace desktop {
namespace {

constexpr int kFrameSearchDepth = 4;
constexpr int kDisplayAnswerMilliseconds = 2000;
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
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// xcb's replies and errors are malloc'ed; these free them.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Reads the reply of `cookie` with `read`; null when the request failed (a
// window that went away meanwhile) or the connection is lost.
template <typename Reply, typename Cookie, typename Read>
ReplyPtr<Reply> Answer(xcb_connection_t* connection, Read read, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  ReplyPtr<Reply> reply(read(connection, cookie, &error));
  std::free(error);
  return reply;
}

// A property as XGetWindowProperty reports it: present when the window has
// it, whatever its type; its items only when the type is the one asked for.
struct Property {
  bool present = false;
  std::uint32_t type = XCB_NONE;
  int format = 0;
  std::size_t items = 0;
  std::string bytes;

  std::uint32_t Item32(std::size_t index) const {
    if (format != 32 || index >= items) return 0;
    std::uint32_t item = 0;
    std::memcpy(&item, bytes.data() + index * sizeof item, sizeof item);
    return item;
  }
};

Property ReadProperty(const XcbLibrary& xcb, xcb_connection_t* connection,
                      xcb_get_property_cookie_t cookie) {
  Property property;
  const auto reply =
      Answer<xcb_get_property_reply_t>(connection, xcb.xcb_get_property_reply, cookie);
  if (reply == nullptr || reply->type == XCB_NONE) return property;
  property.present = true;
  property.type = reply->type;
  property.format = reply->format;
  const int length = xcb.xcb_get_property_value_length(reply.get());
  if (length > 0) {
    property.bytes.assign(static_cast<const char*>(xcb.xcb_get_property_value(reply.get())),
                          static_cast<std::size_t>(length));
  }
  property.items = reply->value_len;  // in items of its format
  return property;
}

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

void X11Windows::Close() {
  if (connection_ != nullptr) xcb_->xcb_disconnect(connection_);
  if (converter_ == nullptr) return;
  // Without the exit handler, a display that has gone would end the process
  // here; the kernel closes the connection at the exit anyway.
  if (!converterLost_ || ExitHandlerSetter() != nullptr) x_->XCloseDisplay(converter_);
}

bool X11Windows::Connect(const char* name) {
  // A server that takes the connection but never answers (stopped) is no
  // display: xcb would wait for its answer for ever.
  if (ProbeDisplay(name, kDisplayAnswerMilliseconds) == DisplayProbe::silent) {
    silent_ = true;
    return false;
  }
  xcb_ = LoadOnce<XcbLibrary>();
  if (xcb_ == nullptr) return false;
  int screen = 0;
  xcb_connection_t* connection = xcb_->xcb_connect(name, &screen);
  if (xcb_->xcb_connection_has_error(connection) != 0) {
    xcb_->xcb_disconnect(connection);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_->xcb_setup_roots_iterator(xcb_->xcb_get_setup(connection));
  for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_->xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_->xcb_disconnect(connection);
    return false;
  }
  root_ = screens.data->root;
  connection_ = connection;
  return true;
}

bool X11Windows::StillConnected() {
  if (lost_) return false;
  // The connection fails for good when the server goes: from then on the
  // display is gone for the run.
  if (xcb_->xcb_connection_has_error(connection_) != 0) lost_ = true;
  return !lost_;
}

void X11Windows::Forget() { lost_ = true; }

const X11Windows::Atoms& X11Windows::InternAtoms() {
  if (atomsInterned_) return atoms_;
  atomsInterned_ = true;
  struct Name {
    const char* text;
    std::uint32_t Atoms::*slot;
  };
  static constexpr Name kNames[] = {
      {"WM_STATE", &Atoms::wmState},
      {"_NET_WM_NAME", &Atoms::netWmName},
      {"UTF8_STRING", &Atoms::utf8String},
      {"_NET_SUPPORTING_WM_CHECK", &Atoms::supportingWmCheck},
      {"_NET_ACTIVE_WINDOW", &Atoms::activeWindow},
      {"WM_CHANGE_STATE", &Atoms::wmChangeState},
      {"_NET_CLIENT_LIST", &Atoms::clientList},
  };
  xcb_intern_atom_cookie_t cookies[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    cookies[i] = xcb_->xcb_intern_atom(
        connection_, 0, static_cast<std::uint16_t>(std::strlen(kNames[i].text)), kNames[i].text);
  }
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const auto reply =
        Answer<xcb_intern_atom_reply_t>(connection_, xcb_->xcb_intern_atom_reply, cookies[i]);
    if (reply != nullptr) atoms_.*kNames[i].slot = reply->atom;
  }
  return atoms_;
}

std::vector<X11Windows::TopLevel> X11Windows::TopLevelWindows() {
  std::vector<TopLevel> windows;
  const auto rootCookie = xcb_->xcb_query_tree(connection_, root_);
  const Atoms& atoms = InternAtoms();  // its requests go out with the root's
  const auto rootTree =
      Answer<xcb_query_tree_reply_t>(connection_, xcb_->xcb_query_tree_reply, rootCookie);
  if (rootTree == nullptr) return windows;

  std::vector<TreeNode> nodes;
  std::unordered_map<std::uint32_t, std::size_t> rootChild;
  const xcb_window_t* rootChildren = xcb_->xcb_query_tree_children(rootTree.get());
  const int rootCount = xcb_->xcb_query_tree_children_length(rootTree.get());
  for (int i = 0; i < rootCount; ++i) {
    nodes.push_back(TreeNode{rootChildren[i], kFrameSearchDepth, false, 0, {}, 0});
    rootChild.emplace(rootChildren[i], nodes.size() - 1);
  }

  // WM_STATE of the root's children, and the window manager's list of the
  // clients it frames.
  std::vector<xcb_get_property_cookie_t> states;
  for (const TreeNode& node : nodes) {
    states.push_back(
        xcb_->xcb_get_property(connection_, 0, node.id, atoms.wmState, atoms.wmState, 0, 0));
  }
  const auto listCookie = xcb_->xcb_get_property(connection_, 0, root_, atoms.clientList,
                                                 XCB_ATOM_WINDOW, 0, kWholeProperty);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].hasWmState = ReadProperty(*xcb_, connection_, states[i]).present;
  }
  const Property clientList = ReadProperty(*xcb_, connection_, listCookie);

  // A listed client (one with WM_STATE) whose parent is a child of the
  // root's is the window that frame holds.
  std::vector<std::uint32_t> clients;
  for (std::size_t i = 0; clientList.type == XCB_ATOM_WINDOW && i < clientList.items; ++i) {
    clients.push_back(clientList.Item32(i));
  }
  std::vector<xcb_query_tree_cookie_t> parents;
  std::vector<xcb_get_property_cookie_t> clientStates;
  for (const std::uint32_t client : clients) {
    parents.push_back(xcb_->xcb_query_tree(connection_, client));
    clientStates.push_back(
        xcb_->xcb_get_property(connection_, 0, client, atoms.wmState, atoms.wmState, 0, 0));
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const auto tree =
        Answer<xcb_query_tree_reply_t>(connection_, xcb_->xcb_query_tree_reply, parents[i]);
    const bool hasWmState = ReadProperty(*xcb_, connection_, clientStates[i]).present;
    if (tree == nullptr || !hasWmState) continue;
    const auto frame = rootChild.find(tree->parent);
    if (frame != rootChild.end() && nodes[frame->second].client == 0) {
      nodes[frame->second].client = clients[i];
    }
  }

  // Any other child of the root's without WM_STATE is looked into, one
  // level a round trip: the children of every window of the level, then
  // their WM_STATE, each asked all together before any answer is read.
  std::vector<std::size_t> level;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].hasWmState && nodes[i].client == 0) level.push_back(i);
  }
  while (!level.empty()) {
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const std::size_t index : level) {
      trees.push_back(xcb_->xcb_query_tree(connection_, nodes[index].id));
    }
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const auto tree =
          Answer<xcb_query_tree_reply_t>(connection_, xcb_->xcb_query_tree_reply, trees[i]);
      if (tree == nullptr) continue;
      const xcb_window_t* children = xcb_->xcb_query_tree_children(tree.get());
      const int count = xcb_->xcb_query_tree_children_length(tree.get());
      const int depth = nodes[level[i]].depth - 1;
      for (int c = 0; c < count; ++c) {
        nodes.push_back(TreeNode{children[c], depth, false, level[i], {}, 0});
        nodes[level[i]].children.push_back(nodes.size() - 1);
        next.push_back(nodes.size() - 1);
      }
    }
    std::vector<xcb_get_property_cookie_t> childStates;
    for (const std::size_t index : next) {
      childStates.push_back(xcb_->xcb_get_property(connection_, 0, nodes[index].id, atoms.wmState,
                                                   atoms.wmState, 0, 0));
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
      nodes[next[i]].hasWmState = ReadProperty(*xcb_, connection_, childStates[i]).present;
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
  for (int i = rootCount; i-- > 0;) {
    const TreeNode& child = nodes[static_cast<std::size_t>(i)];
    if (child.hasWmState) {
      windows.push_back({child.id, false});
    } else if (child.client != 0) {
      windows.push_back({child.client, false});
    } else if (const std::uint32_t client = ClientBelow(nodes, static_cast<std::size_t>(i))) {
      windows.push_back({client, false});
    } else {
      // No window manager frames it: it counts when it is mapped. An
      // unmapped window without WM_STATE is withdrawn, not a window of the
      // desktop: toolkits keep such helper windows (GDK's group leader bears
      // the program's name), and they must not be taken for the program's
      // boxes.
      windows.push_back({child.id, true});
    }
  }
  return windows;
}

std::string X11Windows::ConvertedTitle(std::uint32_t encoding, int format, const void* value,
                                       std::size_t items) {
  if (!converterTried_) {
    converterTried_ = true;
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

std::vector<std::string> X11Windows::Titles(const std::vector<TopLevel>& windows) {
  const Atoms& atoms = InternAtoms();
  std::vector<xcb_get_property_cookie_t> netNames;
  for (const TopLevel& window : windows) {
    netNames.push_back(xcb_->xcb_get_property(connection_, 0, window.id, atoms.netWmName,
                                              atoms.utf8String, 0, kWholeProperty));
  }
  std::vector<std::string> titles(windows.size());
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    Property netName = ReadProperty(*xcb_, connection_, netNames[i]);
    if (netName.present && netName.format == 8) {
      titles[i] = std::move(netName.bytes);
    } else {
      unnamed.push_back(i);
    }
  }
  // WM_NAME, where there is no _NET_WM_NAME.
  std::vector<xcb_get_property_cookie_t> names;
  for (const std::size_t i : unnamed) {
    names.push_back(xcb_->xcb_get_property(connection_, 0, windows[i].id, XCB_ATOM_WM_NAME,
                                           XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeName));
  }
  for (std::size_t n = 0; n < unnamed.size(); ++n) {
    Property name = ReadProperty(*xcb_, connection_, names[n]);
    std::string& title = titles[unnamed[n]];
    if (!name.present) {
      title.clear();
    } else if (name.format == 8 && name.type == XCB_ATOM_STRING && PlainText(name.bytes, true)) {
      title = Latin1ToUtf8(reinterpret_cast<const unsigned char*>(name.bytes.data()),
                           name.bytes.size());
    } else if (name.format == 8 && name.type == atoms.utf8String && PlainText(name.bytes, false)) {
      title = std::move(name.bytes);
    } else {
      title = ConvertedTitle(name.type, name.format, name.bytes.data(), name.items);
    }
  }
  return titles;
}

bool X11Windows::Mapped(std::uint32_t window) {
  const auto attributes = Answer<xcb_get_window_attributes_reply_t>(
      connection_, xcb_->xcb_get_window_attributes_reply,
      xcb_->xcb_get_window_attributes(connection_, window));
  return attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

X11Windows::Id X11Windows::Find(std::string_view utf8Title) {
  if (!Available()) return 0;
  const std::vector<TopLevel> windows = TopLevelWindows();
  const std::vector<std::string> titles = Titles(windows);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!SameWindowTitle(titles[i], utf8Title)) continue;
    if (!windows[i].countsWhenMapped || Mapped(windows[i].id)) return windows[i].id;
  }
  return 0;
}

X11Windows::Id X11Windows::LastActivePopup(Id window) {
  if (window == 0 || !Available()) return window;
  const std::vector<TopLevel> candidates = TopLevelWindows();
  std::vector<xcb_get_property_cookie_t> owners;
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  for (const TopLevel& candidate : candidates) {
    owners.push_back(xcb_->xcb_get_property(connection_, 0, candidate.id, XCB_ATOM_WM_TRANSIENT_FOR,
                                            XCB_ATOM_WINDOW, 0, 1));
    attributes.push_back(xcb_->xcb_get_window_attributes(connection_, candidate.id));
  }
  Id found = window;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Property owner = ReadProperty(*xcb_, connection_, owners[i]);
    const auto reply = Answer<xcb_get_window_attributes_reply_t>(
        connection_, xcb_->xcb_get_window_attributes_reply, attributes[i]);
    if (found != window || candidates[i].id == window) continue;
    const bool transientForWindow = owner.type == XCB_ATOM_WINDOW && owner.format == 32 &&
                                    owner.items != 0 && owner.Item32(0) == window;
    // A pop-up that counts at all is mapped: only mapped ones are wanted.
    if (transientForWindow && reply != nullptr && reply->map_state != XCB_MAP_STATE_UNMAPPED) {
      found = candidates[i].id;
    }
  }
  return found;
}

X11Windows::Id X11Windows::TopLevelAncestor(Id window) {
  Id current = window;
  while (true) {
    const auto tree = Answer<xcb_query_tree_reply_t>(
        connection_, xcb_->xcb_query_tree_reply,
        xcb_->xcb_query_tree(connection_, static_cast<xcb_window_t>(current)));
    if (tree == nullptr) return current;
    if (tree->parent == XCB_NONE || tree->parent == root_) return current;
    current = tree->parent;
  }
}

bool X11Windows::WindowManagerRuns() {
  const Atoms& atoms = InternAtoms();
  const Property onRoot =
      ReadProperty(*xcb_, connection_,
                   xcb_->xcb_get_property(connection_, 0, root_, atoms.supportingWmCheck,
                                          XCB_ATOM_WINDOW, 0, kWholeProperty));
  if (!onRoot.present || onRoot.items == 0) return false;
  // A stale property left by a window manager that has gone names a window
  // that no longer points at itself.
  const std::uint32_t wmWindow = onRoot.Item32(0);
  const Property onChild =
      ReadProperty(*xcb_, connection_,
                   xcb_->xcb_get_property(connection_, 0, wmWindow, atoms.supportingWmCheck,
                                          XCB_ATOM_WINDOW, 0, kWholeProperty));
  return onChild.present && onChild.items > 0 && onChild.Item32(0) == wmWindow;
}

// Waits until the server has handled every request sent so far.
void X11Windows::Sync() {
  Answer<xcb_get_input_focus_reply_t>(connection_, xcb_->xcb_get_input_focus_reply,
                                      xcb_->xcb_get_input_focus(connection_));
}

void X11Windows::BringToTop(Id window) {
  if (window == 0 || !Available()) return;
  const auto id = static_cast<xcb_window_t>(window);
  const auto frame = static_cast<xcb_window_t>(TopLevelAncestor(window));
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_->xcb_configure_window(connection_, frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (frame != id)
    xcb_->xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (WindowManagerRuns()) {
    SendToWindowManager(id, InternAtoms().activeWindow, kActivationFromPager, XCB_CURRENT_TIME);
  } else {
    const auto attributes = Answer<xcb_get_window_attributes_reply_t>(
        connection_, xcb_->xcb_get_window_attributes_reply,
        xcb_->xcb_get_window_attributes(connection_, id));
    if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      xcb_->xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
  }
  Sync();
}

void X11Windows::SendToWindowManager(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                                     std::uint32_t second) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.window = window;
  event.type = type;
  event.format = 32;
  event.data.data32[0] = first;
  event.data.data32[1] = second;
  xcb_->xcb_send_event(connection_, 0, root_, kToWindowManager,
                       reinterpret_cast<const char*>(&event));
}

bool X11Windows::IsIconic(Id window) {
  if (window == 0 || !Available()) return false;
  const Atoms& atoms = InternAtoms();
  const Property state =
      ReadProperty(*xcb_, connection_,
                   xcb_->xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window),
                                          atoms.wmState, atoms.wmState, 0, kWholeProperty));
  return state.present && state.Item32(0) == kIconicState;
}

void X11Windows::Show(Id window, int command) {
  if (window == 0 || !Available()) return;
  const auto id = static_cast<xcb_window_t>(window);
  switch (command) {
    case kSwHide: {
      // Withdrawing: unmapped, and the window manager told so even when the
      // window is iconic (then it has nothing to unmap).
      xcb_->xcb_unmap_window(connection_, id);
      xcb_unmap_notify_event_t event{};
      event.response_type = XCB_UNMAP_NOTIFY;
      event.event = root_;
      event.window = id;
      event.from_configure = 0;
      xcb_->xcb_send_event(connection_, 0, root_, kToWindowManager,
                           reinterpret_cast<const char*>(&event));
      break;
    }
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive: {
      // Iconifying is asked of the window manager.
      SendToWindowManager(id, InternAtoms().wmChangeState, kIconicState, 0);
      break;
    }
    default:
      // Mapping an iconic window asks the window manager to restore it.
      xcb_->xcb_map_window(connection_, id);
      break;
  }
  Sync();
}

bool X11Windows::Bell() {
  if (!Available()) return false;
  xcb_->xcb_bell(connection_, 0);
  xcb_->xcb_flush(connection_);
  return true;
}

}  // namespace desktop
