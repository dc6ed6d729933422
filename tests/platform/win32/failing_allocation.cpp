/*
 * Serves the program's operator new and delete from malloc and free, with failure on demand.
 */
#include "tests/platform/win32/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace failing_allocation {
bool failing = false;
}  // namespace failing_allocation

void* operator new(std::size_t size) {
  if (failing_allocation::failing) throw std::bad_alloc();
  // malloc(0) may answer null, so one byte is asked for.
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
