// The one funnel through which every text allocation passes.
//
// Allocations are counted, so that a test (or the fault-injection build) can
// make the Nth one fail as if memory had run out there, and then try every N
// in turn. A failure, real or injected, raises CMemoryException.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocation {

// Returns at least `bytes` bytes; raises CMemoryException when none are left.
void* Allocate(std::size_t bytes);
void Release(void* block) noexcept;

// Text allocations made since the start, or since the last FailAt, counting
// one that failed.
std::uint32_t Count() noexcept;

// From now on the allocation numbered `n` (counting from the next one as 1)
// fails; 0 turns failing off. Also resets the count.
void FailAt(std::uint32_t n) noexcept;

}  // namespace allocation
