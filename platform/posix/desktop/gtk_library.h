// GTK 3, loaded at run time at the first box that is shown on a display, so
// that a run without boxes loads no toolkit. The GTK headers give the types
// only; nothing links against GTK. Functions of GDK and GLib are found
// through the GTK library's own dependencies.
#pragma once

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/posix/desktop/dynamic_library.h"

namespace desktop {

struct GtkLibrary {
  static constexpr char kSoname[] = "libgtk-3.so.0";
#define DESKTOP_FUNCTIONS "platform/posix/desktop/gtk_functions.h"
#include "platform/posix/desktop/function_table.h"
};

}  // namespace desktop
