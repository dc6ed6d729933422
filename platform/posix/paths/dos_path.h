// DOS paths at the POSIX edge.
//
// The program's own code keeps DOS rules: a backslash separates directories.
// A POSIX path is handed to it with its slashes turned into backslashes, and
// every path it hands back has its backslashes turned into slashes. Both
// walks go over code page 932 characters, so the second byte of a
// double-byte character (which may be 0x5C) is never taken for a separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/text/codeset.h"

namespace posix {

// True when `dosPath` begins with a drive letter and a colon ("D:\SETUP",
// "D:USER.INI"). Such a path names nothing on POSIX.
bool NamesDrive(std::string_view dosPath);

// The code page 932 DOS path with each backslash made a slash.
std::string DosToPosixSeparators(std::string_view dosPath);

// The code page 932 POSIX path with each slash made a backslash; nullopt
// when it holds a backslash of its own, which DOS rules would misread.
std::optional<std::string> PosixToDosSeparators(std::string_view posixPath);

// The native path (locale's encoding) that a code page 932 DOS path names;
// nullopt when it names nothing here: a drive letter, or a character the
// locale's encoding cannot hold.
std::optional<std::string> NativePath(std::string_view dosPath, const Codeset& codeset);

// The native `path` with each folder or file name that does not exist as
// written replaced by the one name in its folder that differs from it only
// in the case of ASCII letters, as a Windows file system finds names. A name
// that exists as written wins; with no such name, or two or more, the rest
// of the path stays as written (and so names nothing, or a file to be
// made). No folder is read when the path exists as written.
std::string WithNamesAsFound(const std::string& path);

}  // namespace posix
