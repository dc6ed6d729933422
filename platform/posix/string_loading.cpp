#include "platform/posix/string_loading.h"

#include <cstring>

#include "platform/posix/cp932_text.h"
#include "res/string_table.h"

namespace posix {

int LoadTableString(std::uint16_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const StringTableEntry* entry = FindStringTableEntry(id);
  if (entry == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const int room = size - 1;
  int count = 0;
  while (count < entry->length) {
    const bool lead = IsCp932LeadByte(static_cast<unsigned char>(entry->text[count])) &&
                      count + 1 < entry->length;
    const int step = lead ? 2 : 1;
    if (count + step > room) break;
    count += step;
  }
  std::memcpy(buffer, entry->text, static_cast<std::size_t>(count));
  buffer[count] = '\0';
  return count;
}

}  // namespace posix
