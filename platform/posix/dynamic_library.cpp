/*
 * Wraps dlopen and dlsym, with null for failure.
 */
#include "platform/posix/dynamic_library.h"

#include <dlfcn.h>

namespace posix {

void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(void* library, const char* name) {
  // In glibc a null handle is RTLD_DEFAULT, which searches libraries already loaded.
  return library != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace posix
