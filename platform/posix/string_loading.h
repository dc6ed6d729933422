// LoadString over the compiled-in string table.
#pragma once

#include <cstdint>

namespace posix {

// Copies the text of `id` into `buffer` (at most size - 1 bytes and a NUL,
// never cut inside a double-byte character); answers the bytes copied, 0
// with an empty buffer when the table has no text for `id`.
int LoadTableString(std::uint16_t id, char* buffer, int size);

}  // namespace posix
