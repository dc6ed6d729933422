/*
 * Wraps dlopen and dlsym, keeping a null handle from dlsym, where glibc would search globally.
 */
#include "platform/posix/desktop/dynamic_library.h"

#include <dlfcn.h>

namespace desktop {

void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace desktop
