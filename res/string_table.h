// The compiled-in string table, generated from res/strings.txt.
#pragma once

#include <cstdint>

struct StringTableEntry {
  std::uint16_t id;
  std::uint16_t length;  // bytes, without the terminator
  const char* text;      // code page 932, NUL-terminated
};

// The entry of `id`, or null when the table has none.
const StringTableEntry* FindStringTableEntry(std::uint16_t id);
