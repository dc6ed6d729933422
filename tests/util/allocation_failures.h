// Runs an operation once for every text allocation it makes, with that
// allocation failing: `prepare` (allocations not failing), then `operation`
// with the nth allocation failing, for n = 1, 2, ... until the operation
// completes. After each CMemoryException that passes out of the operation,
// `afterFailure` checks what it left. Answers the number of failures seen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"

template <typename Prepare, typename Operation, typename AfterFailure>
int FailEachAllocation(Prepare prepare, Operation operation, AfterFailure afterFailure) {
  constexpr std::uint32_t kGiveUp = 200000;
  for (std::uint32_t n = 1; n < kGiveUp; ++n) {
    prepare();
    TestPlatform::FailAllocationAt(n);
    try {
      operation();
      TestPlatform::FailAllocationAt(0);
      return static_cast<int>(n - 1);
    } catch (CMemoryException&) {
      TestPlatform::FailAllocationAt(0);
      afterFailure();
    }
  }
  ADD_FAILURE() << "the operation never completed";
  return -1;
}
