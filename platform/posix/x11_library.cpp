/*
 * Fills one static table of function pointers on the first call and answers from that result
 * afterwards, so a library that failed to load is not tried again.
 */
#include "platform/posix/x11_library.h"

#include "platform/posix/dynamic_library.h"

namespace posix {

const X11Library* LoadX11() {
  static X11Library library;
  static const bool loaded = [] {
    void* handle = OpenLibrary("libX11.so.6");
    if (handle == nullptr) return false;
    bool complete = true;
#define X11_FUNCTION(result, name, parameters) \
  complete = ResolveFunction(handle, #name, library.name) && complete;
#include "platform/posix/x11_functions.h"
#undef X11_FUNCTION
    return complete;
  }();
  return loaded ? &library : nullptr;
}

}  // namespace posix
