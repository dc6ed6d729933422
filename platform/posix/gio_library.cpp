/*
 * Fills one static table of GIO function pointers on the first call; its address is returned only
 * if the library opened and each listed function resolved.
 */
#include "platform/posix/gio_library.h"

#include "platform/posix/dynamic_library.h"

namespace posix {

const GioLibrary* LoadGio() {
  static GioLibrary library;
  static const bool loaded = [] {
    void* handle = OpenLibrary("libgio-2.0.so.0");
    if (handle == nullptr) return false;
    bool complete = true;
#define GIO_FUNCTION(result, name, parameters) \
  complete = ResolveFunction(handle, #name, library.name) && complete;
#include "platform/posix/gio_functions.h"
#undef GIO_FUNCTION
    return complete;
  }();
  return loaded ? &library : nullptr;
}

}  // namespace posix
