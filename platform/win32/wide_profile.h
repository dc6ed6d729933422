// The profile functions of Windows in their wide forms, with code page 932
// names and values. `file` null means the system profile (WIN.INI); a null
// section or entry asks for the list of sections or entries, as the
// functions themselves do. A result too long for `buffer` is cut as Windows
// cuts it, though never inside a double-byte character.
#pragma once

#include <cstdint>

namespace wide_profile {

int GetString(const char* section, const char* entry, const char* defaultText, char* buffer,
              int size, const char* file);
std::uint32_t GetInt(const char* section, const char* entry, int defaultValue,
                     const char* file);
// A null `value` deletes the entry; a null `entry` the whole section.
int WriteString(const char* section, const char* entry, const char* value, const char* file);

}  // namespace wide_profile
