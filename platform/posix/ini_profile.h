// The profile functions on POSIX: an INI reader and writer that give Windows'
// results on the same files. Section, entry and value texts are the file's
// own bytes (code page 932); `path` is a native path.
#pragma once

#include <cstdint>
#include <string>

namespace ini {

// As GetPrivateProfileString: copies the entry's value (or `defaultText`)
// into `buffer` of `size` bytes, cut between characters, and answers the
// bytes copied. A null section or entry answers 0 with an empty buffer.
int GetString(const char* section, const char* entry, const char* defaultText, char* buffer,
              int size, const std::string& path);

// As GetPrivateProfileInt: the entry's value as an integer, or `defaultValue`.
std::uint32_t GetInt(const char* section, const char* entry, int defaultValue,
                     const std::string& path);

// As WritePrivateProfileString: writes `value`, or deletes the entry when it
// is null; nonzero when done. Never leaves a half-written file. Answers 0 and
// changes nothing when the file cannot be written, and when the new file
// would not read back with that entry as written and every other entry as it
// was (a line break in a name or value, an entry name that makes the line
// another entry or a section header, bytes at the end of the file that would
// take the added text into a character).
int WriteString(const char* section, const char* entry, const char* value,
                const std::string& path);

// Where the system profile lives: $XDG_CONFIG_HOME/nvkeyctl/win.ini when that
// variable holds an absolute path, else $HOME/.config/nvkeyctl/win.ini (the
// home folder from the user database when HOME is unset). Its folder is made
// on the first write.
std::string SystemProfilePath();

}  // namespace ini
