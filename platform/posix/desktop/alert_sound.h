// Alert sounds for `gui` boxes: the desktop's event sound for the kind of
// icon, from the freedesktop.org sound theme, played by the sound player
// where the session has one. Finding and starting the player is the POSIX
// platform's (it starts every program); this says what to ask it for.
#pragma once

#include <cstdint>

namespace desktop {

// The program that plays a sound-theme event: `kSoundPlayer --id EVENT`.
inline constexpr char kSoundPlayer[] = "canberra-gtk-play";
inline constexpr char kSoundEventOption[] = "--id";

// The freedesktop.org sound-theme event for the icon bits of `type`.
const char* AlertSoundEvent(std::uint16_t type);

}  // namespace desktop
