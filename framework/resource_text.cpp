/*
 * Lets the platform write straight into the text's buffer, then sets the length it answered, or 0.
 */
#include "framework/resource_text.h"

#include "platform/platform.h"

void LoadStringText(Text& out, std::uint16_t id) {
  char* buffer = out.GetBuffer(kResourceTextSize - 1);
  const int length = CurrentPlatform().LoadString(id, buffer, kResourceTextSize);
  out.ReleaseBuffer(length > 0 ? length : 0);
}
