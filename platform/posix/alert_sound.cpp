#include "platform/posix/alert_sound.h"

#include <cstdlib>
#include <vector>

#include "platform/posix/detached_process.h"
#include "platform/posix/gtk_message_box.h"
#include "platform/posix/shell_start.h"

namespace posix {

// The desktop's sound events are named as the icons of the box types are.
const char* AlertSoundEvent(std::uint16_t type) {
  const char* name = BoxIconName(type);
  return name != nullptr ? name : "bell";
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
