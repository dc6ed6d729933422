// libX11, loaded at run time (libX11.so.6) the first time a display is
// wanted. The X11 headers give the types only; nothing links against X11.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace posix {

struct X11Library {
#define X11_FUNCTION(result, name, parameters) result(*name) parameters = nullptr;
#include "platform/posix/x11_functions.h"
#undef X11_FUNCTION
};

// The library with every function of the list, or null when it cannot be
// loaded (then there is no display for this program).
const X11Library* LoadX11();

}  // namespace posix
