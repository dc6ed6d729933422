#include "platform/posix/alert_sound.h"

#include <cstdlib>
#include <vector>

#include "platform/posix/detached_process.h"
#include "platform/posix/shell_start.h"

namespace posix {

const char* AlertSoundEvent(std::uint16_t type) {
  switch (type & 0xF0) {
    case 16:
      return "dialog-error";
    case 32:
      return "dialog-question";
    case 48:
      return "dialog-warning";
    case 64:
      return "dialog-information";
    default:
      return "bell";
  }
}

std::string DesktopSoundPlayer() {
  const char* searchPath = std::getenv("PATH");
  return FindProgram("canberra-gtk-play", searchPath != nullptr ? searchPath : "");
}

bool PlayDesktopSound(const std::string& player, std::uint16_t type) {
  const std::vector<std::string> arguments{player, "--id", AlertSoundEvent(type)};
  pid_t child = 0;
  return StartDetached(player, arguments, "", &child) == 0;
}

}  // namespace posix
