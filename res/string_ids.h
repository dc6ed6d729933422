// The ids of the string table's entries (res/strings.txt), grouped by use:
// 1024 and up messages, 2048 and up switch letters, 3072 and up names, 4096
// and up profile names, 57344 the application title.
#pragma once

#include <cstdint>

namespace message_id {
constexpr std::uint16_t kUsedAlone = 1024;  // an empty command line
constexpr std::uint16_t kUnreadableCommandLine = 1025;
constexpr std::uint16_t kRunningInBackground = 1039;  // another copy runs
constexpr std::uint16_t kCannotRun = 1049;            // the shell refused
constexpr std::uint16_t kCaptionText = 3072;          // the title the guard looks for
}  // namespace message_id

// The run's switch letters and names.
namespace run_string {
constexpr std::uint16_t kTraceLetter = 2056;
constexpr std::uint16_t kUserProfileLetter = 2060;
constexpr std::uint16_t kInstallerLetter = 2064;
constexpr std::uint16_t kDefaultProfileName = 3073;
constexpr std::uint16_t kSettingsSection = 4098;
constexpr std::uint16_t kTraceEntry = 4104;
}  // namespace run_string

// The framework's application name, the caption of every box.
constexpr std::uint16_t kAppTitleId = 57344;
