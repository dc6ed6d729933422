// Loading a string-table text into a Text.
#pragma once

#include <cstdint>

#include "framework/text.h"

// A string-table text is read into this many bytes, terminator included, so
// at most 254 bytes of it are used.
constexpr int kResourceTextSize = 255;

// `out` := the text of `id`, or empty when the table has none. Raises
// CMemoryException when the text cannot be made.
void LoadStringText(Text& out, std::uint16_t id);
