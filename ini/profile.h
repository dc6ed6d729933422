// A POSIX implementation of Windows' profile functions: GetPrivateProfileString,
// GetPrivateProfileInt, WritePrivateProfileString and their system-profile
// forms (GetProfileString, GetProfileInt, WriteProfileString).
//
// Its rule: on the same bytes it answers, and writes, what Windows' own
// functions do. The differential test (tests/differential.cpp) proves it
// against them under Wine, and tests/windows_answers.tsv keeps their answers
// for runs without Wine. The detailed rules are where they are coded:
// parser.h, code_page.h, encoding.h, value.h and writer.h.
//
// Section, entry and value texts are the file's own bytes (code page 932);
// `path` is a native path.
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
// was (see writer.h).
int WriteString(const char* section, const char* entry, const char* value, const std::string& path);

// The system profile, which the system-profile forms use:
// $XDG_CONFIG_HOME/nvkeyctl/win.ini when that variable holds an absolute
// path, else $HOME/.config/nvkeyctl/win.ini (the home folder from the user
// database when HOME is unset). Its folder is made on the first write.
std::string SystemProfilePath();

// The folder that stands for the Windows directory: the system profile's
// folder, where a private profile named without a folder lives; empty when
// there is no home folder. A write to a profile in it makes it first.
std::string ProfileFolder();

}  // namespace ini
