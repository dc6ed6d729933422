// libxcb, loaded at run time the first time a display is wanted; when it
// cannot be loaded there is no display for this program. The xcb headers
// give the types only; nothing links against xcb.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "platform/posix/desktop/dynamic_library.h"

namespace desktop {

struct XcbLibrary {
  static constexpr char kSoname[] = "libxcb.so.1";
#define DESKTOP_FUNCTIONS "platform/posix/desktop/xcb_functions.h"
#include "platform/posix/desktop/function_table.h"
};

}  // namespace desktop
