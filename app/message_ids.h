// String-table ids of the program's messages and names.
#pragma once

#include <cstdint>

namespace message_id {
constexpr std::uint16_t kUsedAlone = 1024;  // an empty command line
constexpr std::uint16_t kUnreadableCommandLine = 1025;
constexpr std::uint16_t kRunningInBackground = 1039;  // another copy runs
constexpr std::uint16_t kCannotRun = 1049;            // the shell refused
constexpr std::uint16_t kCaptionText = 3072;          // the title the guard looks for
}  // namespace message_id
