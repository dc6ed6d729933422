// GIO, loaded at run time when a file that is not a program is to be opened.
// The GIO headers give the types only.
#pragma once

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/posix/desktop/dynamic_library.h"

namespace desktop {

struct GioLibrary {
  static constexpr char kSoname[] = "libgio-2.0.so.0";
#define DESKTOP_FUNCTIONS "platform/posix/desktop/gio_functions.h"
#include "platform/posix/desktop/function_table.h"
};

}  // namespace desktop
