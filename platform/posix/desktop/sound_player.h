// The desktop's sound player, started for an alert sound and never waited
// for. A watcher process of its own starts it with its output thrown away
// (a sound library's complaints are not the run's) and, when the sound
// could not be played (no sound device, no sound server), rings the
// display's bell instead.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// Starts the watcher of the executable `player`, run with `arguments` (its
// argv, arguments[0] included) and `environment` (NAME=value entries).
// `ringBell` runs in the watcher when the player fails. False when the
// watcher could not be started.
bool PlayWatched(const std::string& player, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, void (*ringBell)());

}  // namespace desktop
