// Libraries loaded at run time rather than linked: the program starts and
// runs without them, and a run that needs none of them loads none.
//
// Each library has one list of the functions used from it (a header of
// NAME_FUNCTION(result, name, parameters) lines), expanded into a table of
// function pointers that is filled once, all or nothing.
#pragma once

#include <cstring>

namespace posix {

// dlopen with immediate binding, the library's symbols kept to itself; null
// when it cannot be loaded. The library stays loaded for the process's life.
void* OpenLibrary(const char* soname);

// The address of `name` in `library`, or null.
void* LibrarySymbol(void* library, const char* name);

// Fills `slot` with the function `name` of `library`; false when missing.
template <typename Function>
bool ResolveFunction(void* library, const char* name, Function& slot) {
  void* address = LibrarySymbol(library, name);
  static_assert(sizeof address == sizeof slot);
  std::memcpy(&slot, &address, sizeof slot);
  return address != nullptr;
}

}  // namespace posix
