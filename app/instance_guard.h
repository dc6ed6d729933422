// The running-instance guard: a top-level window that bears the program's
// caption text or its application title means a copy is already active.
#pragma once

#include <cstdint>

#include "framework/text.h"

// Looks for a top-level window titled `title`, else `alternateTitle`. When
// one is found: the exclamation sound if `beep`, and if `activate` the window
// is brought to the front (restored when minimised, its last active pop-up on
// top). Answers 1 when a window was found, 0 when none.
std::int16_t FindRunningInstance(const Text& title, const Text& alternateTitle,
                                 std::int16_t activate, std::int16_t beep);
