// Libraries loaded at run time rather than linked: the program starts and
// runs without them, and a run that needs none of them loads none.
//
// Each library is a struct of function pointers, declared from one list of
// the functions used from it (see function_table.h), and LoadOnce fills it.
#pragma once

#include <cstring>

namespace desktop {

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

// The library `Library::kSoname` with every function of its list, or null
// when the library or any one function is missing. Loaded at the first call
// only; later calls answer the same.
template <typename Library>
const Library* LoadOnce() {
  static Library library;
  static const bool loaded = [] {
    void* handle = OpenLibrary(Library::kSoname);
    return handle != nullptr && library.Bind(handle);
  }();
  return loaded ? &library : nullptr;
}

}  // namespace desktop
