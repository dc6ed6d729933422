// The shell's numbers (ShellExecute's answers) that the POSIX start gives.
#pragma once

#include <cstdint>

#include "platform/posix/desktop/desktop_open.h"

namespace posix::shell_error {

inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kOutOfMemory = 8;
inline constexpr std::uint16_t kBadFormat = 11;
// The parameters cannot be written in the locale's encoding.
inline constexpr std::uint16_t kInvalidData = 13;
inline constexpr std::uint16_t kSharingViolation = 26;
inline constexpr std::uint16_t kAssociationIncomplete = 27;
inline constexpr std::uint16_t kNoAssociation = 31;
// Any answer above 32 means started; this is the one given.
inline constexpr std::uint16_t kStarted = 42;

// The shell's number for a failure of a file or process call with `error`.
std::uint16_t ForErrno(int error);

// The shell's number for the outcome of opening a file with the desktop's
// program for its type.
std::uint16_t ForOpenOutcome(desktop::OpenOutcome outcome);

}  // namespace posix::shell_error
