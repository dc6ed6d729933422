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
#include <string_view>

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
// was (see writer.h). A profile directly in `profileFolder` (the caller's
// ProfileFolder, or empty for none) is written even when that folder is not
// there yet: the write makes it first.
int WriteString(const char* section, const char* entry, const char* value, const std::string& path,
                const std::string& profileFolder = std::string());

// The folder that stands for the Windows directory, which the caller names
// (`folderName`, its own folder's name): $XDG_CONFIG_HOME/folderName when
// that variable holds an absolute path, else $HOME/.config/folderName (the
// home folder from the user database when HOME is unset); empty when there
// is no home folder. The system profile lives in it, and so does a private
// profile named without a folder.
std::string ProfileFolder(std::string_view folderName);

// The system profile, which the system-profile forms use: win.ini in
// ProfileFolder(folderName); empty when there is no home folder.
std::string SystemProfilePath(std::string_view folderName);

}  // namespace ini
