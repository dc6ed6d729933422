#include "settings/run_settings.h"

// Letters come from the string table; every one compares without case.
const SwitchEntry kRunSwitchTable[run_switch::kCount] = {
    {switch_kind::kLettered, run_string::kTraceLetter, 1},
    {switch_kind::kLettered, run_string::kUserProfileLetter, 1},
    {switch_kind::kLettered, run_string::kInstallerLetter, 1},
};
