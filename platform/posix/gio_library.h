// GIO, loaded at run time (libgio-2.0.so.0) when a file that is not a
// program is to be opened. The GIO headers give the types only.
#pragma once

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace posix {

struct GioLibrary {
#define GIO_FUNCTION(result, name, parameters) result(*name) parameters = nullptr;
#include "platform/posix/gio_functions.h"
#undef GIO_FUNCTION
};

// The library with every function of the list, or null.
const GioLibrary* LoadGio();

}  // namespace posix
