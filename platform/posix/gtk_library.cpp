/*
 * Fills a static GTK function table once and remembers the outcome, so a failed load is not
 * retried.
 */
#include "platform/posix/gtk_library.h"

#include "platform/posix/dynamic_library.h"

namespace posix {

const GtkLibrary* LoadGtk() {
  static GtkLibrary library;
  static const bool loaded = [] {
    void* handle = OpenLibrary("libgtk-3.so.0");
    if (handle == nullptr) return false;
    bool complete = true;
// Resolving comes before `&& complete`, so one failure does not skip later functions.
#define GTK_FUNCTION(result, name, parameters) \
  complete = ResolveFunction(handle, #name, library.name) && complete;
#include "platform/posix/gtk_functions.h"
#undef GTK_FUNCTION
    return complete;
  }();
  return loaded ? &library : nullptr;
}

}  // namespace posix
