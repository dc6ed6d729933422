#include "platform/posix/desktop/alert_sound.h"

#include "platform/posix/desktop/gtk_message_box.h"

namespace desktop {

// The desktop's sound events are named as the icons of the box types are.
const char* AlertSoundEvent(std::uint16_t type) {
  const char* name = BoxIconName(type);
  return name != nullptr ? name : "bell";
}

}  // namespace desktop
