// GTK 3, loaded at run time (libgtk-3.so.0) at the first box that is shown
// on a display, so that a run without boxes loads no toolkit. The GTK
// headers give the types only; nothing links against GTK. Functions of
// GDK and GLib are found through the GTK library's own dependencies.
#pragma once

#include <gtk/gtk.h>

namespace posix {

struct GtkLibrary {
#define GTK_FUNCTION(result, name, parameters) result(*name) parameters = nullptr;
#include "platform/posix/gtk_functions.h"
#undef GTK_FUNCTION
};

// The library with every function of the list, or null.
const GtkLibrary* LoadGtk();

}  // namespace posix
