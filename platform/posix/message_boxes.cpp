// PosixPlatform: message boxes and alert sounds.
#include <cstdlib>
#include <vector>

#include "platform/posix/cp932_text.h"
#include "platform/posix/desktop/alert_sound.h"
#include "platform/posix/desktop/session_services.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/shell_start.h"
#include "platform/posix/sound_player.h"

extern char** environ;

namespace {

// The desktop's sound player, or empty when the session has none.
std::string DesktopSoundPlayer() {
  return posix::FindSystemProgram(desktop::kSoundPlayer, std::getenv("PATH"));
}

// In the sound player's watcher, when the player could not play the sound.
void RingDisplayBell() {
  desktop::X11Windows display;
  display.Bell();
}

// Starts the player for `type` without waiting; false when it could not.
bool PlayDesktopSound(const std::string& player, std::uint16_t type) {
  const std::vector<std::string> arguments{player, desktop::kSoundEventOption,
                                           desktop::AlertSoundEvent(type)};
  return posix::PlayWatched(player, arguments, desktop::DesktopProgramEnvironment(environ, {}),
                            RingDisplayBell);
}

}  // namespace

void PosixPlatform::SetDialogColours(Rgb background, Rgb text) {
  dialogBackground_ = background;
  dialogText_ = text;
}

bool PosixPlatform::BoxesReady() {
  // Boxes go on the X display when there is one, so that another copy's
  // window search finds them; a Wayland-only session gets them there. An
  // X display that does not answer is not tried.
  if (boxes_.Gone() || executable_.empty()) return false;
  return boxes_.Ready(executable_, windows_.Available(), windows_.Silent());
}

bool PosixPlatform::DisplayAvailable() {
  // A display that went away during the run does not come back for it.
  if (boxes_.Gone()) return false;
  if (windows_.Available()) return true;
  return IsSet("WAYLAND_DISPLAY") && BoxesReady();
}

void PosixPlatform::MessageBeep(std::uint16_t type) {
  if (!soundPlayerSought_) {
    soundPlayerSought_ = true;
    soundPlayer_ = DesktopSoundPlayer();
  }
  if (!soundPlayer_.empty() && PlayDesktopSound(soundPlayer_, type)) return;
  if (windows_.Bell()) return;
  if (IsSet("WAYLAND_DISPLAY") && BoxesReady()) boxes_.Beep();
}

std::uint16_t PosixPlatform::MessageBox(const char* text, const char* caption, std::uint16_t type) {
  // A box that is not shown (no toolkit, or the display went: the caller
  // learns that from DisplayAvailable) answers 0, and the caller asks it at
  // the terminal instead.
  if (!BoxesReady()) return 0;
  const std::string captionText = posix::Cp932ToUtf8(caption != nullptr ? caption : "");
  const std::string bodyText = posix::Cp932ToUtf8(text != nullptr ? text : "");
  switch (boxes_.Show(captionText, bodyText, type, dialogBackground_, dialogText_)) {
    case desktop::MessageBoxProcess::Outcome::shown:
      return win::kIdOk;
    case desktop::MessageBoxProcess::Outcome::displayGone:
      windows_.Forget();
      return 0;
    case desktop::MessageBoxProcess::Outcome::notShown:
      break;
  }
  return 0;
}
