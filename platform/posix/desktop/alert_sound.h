// Alert sounds for `gui` boxes: the desktop's event sound for the kind of
// icon, from the freedesktop.org sound theme, played by the sound player
// where the session has one (sound_player.h starts it). This says what to
// ask it for; the POSIX platform finds it along the system's path.
#pragma once

#include <cstdint>

namespace desktop {

// The program that plays a sound-theme event: `kSoundPlayer --id EVENT`.
inline constexpr char kSoundPlayer[] = "canberra-gtk-play";
inline constexpr char kSoundEventOption[] = "--id";

// The freedesktop.org sound-theme event for the icon bits of `type`.
const char* AlertSoundEvent(std::uint16_t type);

}  // namespace desktop
