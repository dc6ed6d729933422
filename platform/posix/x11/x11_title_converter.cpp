#include "platform/posix/x11/x11_title_converter.h"

#include <clocale>
#include <cstdlib>
#include <vector>

#include "platform/posix/x11/x11_library.h"
#include "platform/posix/x11/x11_title_text.h"

namespace desktop {
namespace {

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

}  // namespace

void X11TitleConverter::Close() {
  // Without the exit handler, a display that has gone would end the process
  // here; the kernel closes the connection at the exit anyway.
  if (!lost_ || ExitHandlerSetter() != nullptr) x_->XCloseDisplay(display_);
}

std::string X11TitleConverter::Convert(std::uint32_t encoding, int format, const void* value,
                                       std::size_t items) {
  if (!tried_) {
    tried_ = true;
    // Xlib converts as the locale says; the program sets its locale only
    // where it is needed, and this is such a place.
    std::setlocale(LC_ALL, "");
    x_ = LoadOnce<X11Library>();
    if (x_ != nullptr) display_ = x_->XOpenDisplay(std::getenv("DISPLAY"));
    if (display_ != nullptr) {
      if (const SetIoErrorExitHandler setExitHandler = ExitHandlerSetter()) {
        x_->XSetIOErrorHandler(QuietIoError);
        setExitHandler(display_, MarkLost, &lost_);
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
  if (display_ != nullptr && !lost_ &&
      x_->Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success &&
      list != nullptr) {
    for (int i = 0; i < count; ++i) title += list[i];
    x_->XFreeStringList(list);
  } else if (format == 8) {
    // WM_NAME of type STRING is Latin-1.
    title = Latin1ToUtf8(static_cast<const unsigned char*>(value), items);
  }
  return title;
}

}  // namespace desktop
