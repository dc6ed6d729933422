#include "memory/allocation.h"

#include <cstdlib>

#include "memory/exceptions.h"

namespace allocation {
namespace {
std::uint32_t made = 0;
std::uint32_t failAt = 0;
}  // namespace

void* Allocate(std::size_t bytes) {
  ++made;
  if (failAt != 0 && made == failAt) throw CMemoryException();
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw CMemoryException();
  return block;
}

void Release(void* block) noexcept { std::free(block); }

std::uint32_t Count() noexcept { return made; }

void FailAt(std::uint32_t n) noexcept {
  made = 0;
  failAt = n;
}

}  // namespace allocation
