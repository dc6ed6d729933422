// libX11, loaded at run time only to convert a window title in an encoding
// that the window search does not read itself (compound text and the like).
// The X11 headers give the types only; nothing links against X11.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/posix/desktop/dynamic_library.h"

namespace desktop {

struct X11Library {
  static constexpr char kSoname[] = "libX11.so.6";
#define DESKTOP_FUNCTIONS "platform/posix/x11/x11_functions.h"
#include "platform/posix/desktop/function_table.h"
};

}  // namespace desktop
