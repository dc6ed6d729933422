// The four fixed fatal texts. They are constants, not string-table entries,
// so that showing one loads and composes nothing, even with no memory left.
#pragma once

#include <cstdint>

namespace fatal_kind {
constexpr std::int16_t kInternalError = 0;  // any kind but 1, 2 and 3
constexpr std::int16_t kOutOfMemory = 1;
}  // namespace fatal_kind

// The code page 932 text of fatal kind `kind`.
const char* FatalText(std::int16_t kind);
