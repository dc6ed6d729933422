// GIO's D-Bus client, loaded at run time only where the window search asks
// KWin (kwin_scripting.h). The GIO headers give the types only.
#pragma once

#include <gio/gio.h>

#include "platform/posix/desktop/dynamic_library.h"

namespace desktop {

struct DbusLibrary {
  static constexpr char kSoname[] = "libgio-2.0.so.0";
#define DESKTOP_FUNCTIONS "platform/posix/desktop/dbus_functions.h"
#include "platform/posix/desktop/function_table.h"
};

}  // namespace desktop
