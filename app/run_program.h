// The program's entry, shared by every system: the automation layer over the
// system's platform, the application's run, and the transcript's end line.
#pragma once

#include "platform/system_platform.h"

// Answers the program's exit code (always 0).
int RunProgram(SystemPlatform& system);
