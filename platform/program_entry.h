// What every system's entry (its main.cpp) calls and the program supplies
// (app/run_program.cpp): the entry makes the system's platform, the program
// runs over it. Declared here, beside the platform, so that the entry needs
// nothing of the program above it.
#pragma once

#include "platform/system_platform.h"

// The whole run: the automation layer over `system`, the application's run
// and the transcript's end line. Answers the program's exit code (always 0).
int RunProgram(SystemPlatform& system);

// The fixed fatal text (code page 932) for a failure before the run could
// begin: memory that ran out (`outOfMemory`), or any other.
const char* EarlyFailureText(bool outOfMemory);
