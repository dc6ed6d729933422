#include "platform/posix/desktop/x11_windows.h"

#include <cstdlib>

#include "platform/posix/desktop/display_probe.h"
#include "platform/posix/desktop/x11_library.h"

namespace desktop {
namespace {

constexpr int kFrameSearchDepth = 4;
constexpr int kDisplayAnswerMilliseconds = 2000;
constexpr long kActivationFromPager = 2;  // _NET_ACTIVE_WINDOW source: a tool acting for the user
constexpr int kSwHide = 0;
constexpr int kSwShowMinimized = 2;
constexpr int kSwMinimize = 6;
constexpr int kSwShowMinNoActive = 7;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A lost connection is not the end of the run: Xlib's own handlers would
// end the process. These mark the display lost and return; from then on
// Xlib answers every call on it without a reply.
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

// Makes X errors (a window that went away meanwhile) harmless while it lives.
class ErrorTrap {
 public:
  ErrorTrap(const X11Library& x, Display* display) : x_(x), display_(display) {
    x_.XSync(display_, False);
    previous_ = x_.XSetErrorHandler(IgnoreError);
  }
  ~ErrorTrap() {
    x_.XSync(display_, False);
    x_.XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  const X11Library& x_;
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// One property of a window, released when it goes.
struct Property {
  Property(const X11Library& x, Display* display, Window window, Atom name, Atom type) : x_(x) {
    unsigned long after = 0;
    if (x_.XGetWindowProperty(display, window, name, 0, 1L << 20, False, type, &actualType, &format,
                              &items, &after, &data) != Success) {
      data = nullptr;
      items = 0;
    }
  }
  ~Property() {
    if (data != nullptr) x_.XFree(data);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  bool present() const { return data != nullptr && actualType != None; }
  // Format 32 items are held as longs, whatever the size of a long.
  long Long(unsigned long index) const {
    return format == 32 && index < items ? reinterpret_cast<const long*>(data)[index] : 0;
  }

  const X11Library& x_;
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned char* data = nullptr;
};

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

}  // namespace

bool SameWindowTitle(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

X11Windows::~X11Windows() {
  if (display_ == nullptr) return;
  // Without the exit handler, a display that has gone would end the process
  // here; the kernel closes the connection at the exit anyway.
  if (!lost_ || ExitHandlerSetter() != nullptr) x_->XCloseDisplay(display_);
}

bool X11Windows::Open() {
  if (tried_) return display_ != nullptr;
  tried_ = true;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  // A server that takes the connection but never answers (stopped) is no
  // display: Xlib would wait for its answer for ever.
  if (ProbeDisplay(name, kDisplayAnswerMilliseconds) == DisplayProbe::silent) {
    silent_ = true;
    return false;
  }
  x_ = LoadOnce<X11Library>();
  if (x_ == nullptr) return false;
  display_ = x_->XOpenDisplay(name);
  if (display_ == nullptr) return false;
  if (const SetIoErrorExitHandler setExitHandler = ExitHandlerSetter()) {
    x_->XSetIOErrorHandler(QuietIoError);
    setExitHandler(display_, MarkLost, &lost_);
  }
  return true;
}

bool X11Windows::Available() { return Open() && !lost_; }

bool X11Windows::Silent() {
  Open();
  return silent_;
}

void X11Windows::Forget() { lost_ = true; }

unsigned long X11Windows::InternAtom(const char* name) {
  return x_->XInternAtom(display_, name, False);
}

bool X11Windows::HasWmState(Id window) {
  const auto wmState = InternAtom("WM_STATE");
  Property state(*x_, display_, window, wmState, wmState);
  return state.present();
}

X11Windows::Id X11Windows::ClientBelow(Id frame, int depth) {
  if (depth == 0) return 0;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (x_->XQueryTree(display_, frame, &root, &parent, &children, &count) == 0) return 0;
  Id found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    if (HasWmState(children[i])) found = children[i];
  }
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    found = ClientBelow(children[i], depth - 1);
  }
  if (children != nullptr) x_->XFree(children);
  return found;
}

bool X11Windows::IsMapped(Id window) {
  XWindowAttributes attributes{};
  return x_->XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state != IsUnmapped;
}

std::vector<X11Windows::Id> X11Windows::TopLevelWindows() {
  std::vector<Id> windows;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (x_->XQueryTree(display_, x_->XDefaultRootWindow(display_), &root, &parent, &children,
                     &count) == 0) {
    return windows;
  }
  // XQueryTree lists the children bottom first; the search wants the top first.
  for (unsigned int i = count; i-- > 0;) {
    const Window child = children[i];
    if (HasWmState(child)) {
      windows.push_back(child);
    } else if (const Id client = ClientBelow(child, kFrameSearchDepth)) {
      windows.push_back(client);
    } else if (IsMapped(child)) {
      // No window manager frames it. An unmapped window without WM_STATE is
      // withdrawn, not a window of the desktop: toolkits keep such helper
      // windows (GDK's group leader bears the program's name), and they
      // must not be taken for the program's boxes.
      windows.push_back(child);
    }
  }
  if (children != nullptr) x_->XFree(children);
  return windows;
}

std::string X11Windows::Title(Id window) {
  {
    Property name(*x_, display_, window, InternAtom("_NET_WM_NAME"), InternAtom("UTF8_STRING"));
    if (name.present() && name.format == 8) {
      return std::string(reinterpret_cast<const char*>(name.data), name.items);
    }
  }
  XTextProperty text{};
  if (x_->XGetWMName(display_, window, &text) == 0 || text.value == nullptr) return {};
  std::string title;
  char** list = nullptr;
  int count = 0;
  if (x_->Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success &&
      list != nullptr) {
    for (int i = 0; i < count; ++i) title += list[i];
    x_->XFreeStringList(list);
  } else if (text.format == 8) {
    // WM_NAME of type STRING is Latin-1.
    title = Latin1ToUtf8(text.value, text.nitems);
  }
  x_->XFree(text.value);
  return title;
}

X11Windows::Id X11Windows::Find(std::string_view utf8Title) {
  if (!Available()) return 0;
  ErrorTrap trap(*x_, display_);
  for (const Id window : TopLevelWindows()) {
    if (SameWindowTitle(Title(window), utf8Title)) return window;
  }
  return 0;
}

X11Windows::Id X11Windows::LastActivePopup(Id window) {
  if (window == 0 || !Available()) return window;
  ErrorTrap trap(*x_, display_);
  for (const Id candidate : TopLevelWindows()) {
    if (candidate == window) continue;
    Window owner = 0;
    if (x_->XGetTransientForHint(display_, candidate, &owner) == 0 || owner != window) continue;
    if (IsMapped(candidate)) return candidate;
  }
  return window;
}

X11Windows::Id X11Windows::TopLevelAncestor(Id window) {
  const Window rootWindow = x_->XDefaultRootWindow(display_);
  Id current = window;
  while (true) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x_->XQueryTree(display_, current, &root, &parent, &children, &count) == 0) {
      return current;
    }
    if (children != nullptr) x_->XFree(children);
    if (parent == 0 || parent == rootWindow) return current;
    current = parent;
  }
}

bool X11Windows::WindowManagerRuns() {
  const Window root = x_->XDefaultRootWindow(display_);
  const auto check = InternAtom("_NET_SUPPORTING_WM_CHECK");
  Property onRoot(*x_, display_, root, check, XA_WINDOW);
  if (!onRoot.present() || onRoot.items == 0) return false;
  // A stale property left by a window manager that has gone names a window
  // that no longer points at itself.
  const auto wmWindow = static_cast<Window>(onRoot.Long(0));
  Property onChild(*x_, display_, wmWindow, check, XA_WINDOW);
  return onChild.present() && onChild.items > 0 && static_cast<Window>(onChild.Long(0)) == wmWindow;
}

void X11Windows::BringToTop(Id window) {
  if (window == 0 || !Available()) return;
  ErrorTrap trap(*x_, display_);
  const Id frame = TopLevelAncestor(window);
  x_->XRaiseWindow(display_, frame);
  if (frame != window) x_->XRaiseWindow(display_, window);
  if (WindowManagerRuns()) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = InternAtom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = kActivationFromPager;
    event.xclient.data.l[1] = CurrentTime;
    x_->XSendEvent(display_, x_->XDefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XWindowAttributes attributes{};
    if (x_->XGetWindowAttributes(display_, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      x_->XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }
  }
  x_->XFlush(display_);
}

bool X11Windows::IsIconic(Id window) {
  if (window == 0 || !Available()) return false;
  ErrorTrap trap(*x_, display_);
  const auto wmState = InternAtom("WM_STATE");
  Property state(*x_, display_, window, wmState, wmState);
  return state.present() && state.Long(0) == IconicState;
}

void X11Windows::Show(Id window, int command) {
  if (window == 0 || !Available()) return;
  ErrorTrap trap(*x_, display_);
  const int screen = x_->XDefaultScreen(display_);
  switch (command) {
    case kSwHide:
      x_->XWithdrawWindow(display_, window, screen);
      break;
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive:
      x_->XIconifyWindow(display_, window, screen);
      break;
    default:
      // Mapping an iconic window asks the window manager to restore it.
      x_->XMapWindow(display_, window);
      break;
  }
  x_->XFlush(display_);
}

bool X11Windows::Bell() {
  if (!Available()) return false;
  x_->XBell(display_, 0);
  x_->XFlush(display_);
  return true;
}

}  // namespace desktop
