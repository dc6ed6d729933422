/*
 * Finds a table entry by number and copies its text, by its stored length, into the caller's
 * buffer; a null buffer or a size below 1 answers 0 before the lookup.
 */
#include "platform/posix/string_loading.h"

#include <string_view>

#include "cp932/cp932.h"
#include "res/string_table.h"

namespace posix {

int LoadTableString(std::uint16_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const StringTableEntry* entry = FindStringTableEntry(id);
  if (entry == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  return cp932::CopyWholeCharacters(
      std::string_view(entry->text, static_cast<std::size_t>(entry->length)), buffer, size);
}

}  // namespace posix
