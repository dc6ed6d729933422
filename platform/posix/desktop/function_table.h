// The members of a run-time library's struct, made from its list of
// functions. Included inside the struct with DESKTOP_FUNCTIONS naming the
// list, a header of DESKTOP_FUNCTION(result, name, parameters) lines:
//
//   struct GtkLibrary {
//     static constexpr char kSoname[] = "libgtk-3.so.0";
//   #define DESKTOP_FUNCTIONS "platform/posix/desktop/gtk_functions.h"
//   #include "platform/posix/desktop/function_table.h"
//   };
//
// It declares one pointer per function and Bind, which fills them all from
// a loaded library. No include guard: it is included once per library.

#define DESKTOP_FUNCTION(result, name, parameters) result(*name) parameters = nullptr;
#include DESKTOP_FUNCTIONS
#undef DESKTOP_FUNCTION

// Looks up every function of the list in `handle`; false when one is
// missing. Every one is looked up, so that the table is whole or unused.
bool Bind(void* handle) {
  bool complete = true;
#define DESKTOP_FUNCTION(result, name, parameters) \
  complete = ::desktop::ResolveFunction(handle, #name, name) && complete;
#include DESKTOP_FUNCTIONS
#undef DESKTOP_FUNCTION
  return complete;
}

#undef DESKTOP_FUNCTIONS
