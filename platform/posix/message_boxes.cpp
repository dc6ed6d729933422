// PosixPlatform: message boxes and alert sounds.
#include <cstdlib>
#include <vector>

#include "platform/posix/cp932_text.h"
#include "platform/posix/desktop/alert_sound.h"
#include "platform/posix/desktop/session_services.h"
#include "platform/posix/desktop/sound_player.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/start/file_search.h"
#include "platform/posix/x11/x11_windows.h"

extern char** environ;

namespace {

// The desktop's sound player, or empty when the session has none.
std::string DesktopSoundPlayer() {
  return posix::FindSystemProgram(desktop::kSoundPlayer, std::getenv("PATH"));
}

// In the sound player's watcher, when the player could not play the sound.
void RingDisplayBell() {
  x11::X11Windows display;
  display.Bell();
}

// Starts the player for `type` without waiting; false when it could not.
bool PlayDesktopSound(const std::string& player, std::uint16_t type) {
  const std::vector<std::string> arguments{player, desktop::kSoundEventOption,
                                           desktop::AlertSoundEvent(type)};
  return desktop::PlayWatched(player, arguments, desktop::DesktopProgramEnvironment(environ, {}),
                              RingDisplayBell);
}

// The box that shows, served on the first copy's socket while it waits:
// another copy asks for its title and brings it forward.
class ServedBox final : public desktop::BoxWaitWatch, private posix::BoxRequests {
 public:
  ServedBox(posix::BoxSocketServer& server, desktop::MessageBoxProcess& boxes,
            const std::string& caption)
      : server_(server), boxes_(boxes), caption_(caption) {}

  int Descriptor() override { return server_.Descriptor(); }
  void Ready() override { server_.ServeOne(*this); }

 private:
  std::vector<std::string> ShownTitles() override { return {caption_}; }
  bool Present(const std::string& title, const std::string& token) override {
    return posix::SameWindowTitle(title, caption_) && boxes_.Present(token);
  }

  posix::BoxSocketServer& server_;
  desktop::MessageBoxProcess& boxes_;
  const std::string& caption_;
};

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
  ServedBox served(boxServer_, boxes_, captionText);
  const bool serving = ServesBoxes() && boxServer_.Listen(BoxSocket());
  const desktop::MessageBoxProcess::Outcome outcome = boxes_.Show(
      captionText, bodyText, type, dialogBackground_, dialogText_, serving ? &served : nullptr);
  boxServer_.Close();
  switch (outcome) {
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
