// Alert sounds for `gui` boxes: the desktop's event sound for the kind of
// icon where the session offers one (the freedesktop.org sound theme, played
// by canberra-gtk-play when installed), else the display's bell.
#pragma once

#include <cstdint>
#include <string>

namespace posix {

// The freedesktop.org sound-theme event for the icon bits of `type`.
const char* AlertSoundEvent(std::uint16_t type);

// The desktop's sound player, or empty when the session has none.
std::string DesktopSoundPlayer();

// Starts the player for `type` without waiting; false when it could not.
bool PlayDesktopSound(const std::string& player, std::uint16_t type);

}  // namespace posix
