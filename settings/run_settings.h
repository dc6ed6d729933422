// The settings of one run: whether trace is on, the installer command line
// and the catalog's user profile. Members of the processing object, filled
// by its two reading stages: the command line first, the profile second.
#pragma once

#include <cstdint>

#include "cmdline/switch_parser.h"
#include "framework/text.h"
#include "res/string_ids.h"
#include "settings/profile_accessor.h"

struct RunSettings {
  std::int16_t traceFlag = 0;
  Text installerCommandLine;
  ProfileAccessor userProfile;
};

// The run's switches: z (trace, bare), u (user profile name), i (installer
// command line); letters from the string table, compared without case.
namespace run_switch {
constexpr std::int16_t kTrace = 0;
constexpr std::int16_t kUserProfile = 1;
constexpr std::int16_t kInstaller = 2;
constexpr std::int16_t kCount = 3;
}  // namespace run_switch
extern const SwitchEntry kRunSwitchTable[run_switch::kCount];
