/*
 * Compares NUL-terminated strings as unsigned bytes and lower-cases a Text inside its own buffer.
 */
#include "framework/text_functions.h"

#include "platform/platform.h"

int CompareText(const char* left, const char* right) {
  const auto* l = reinterpret_cast<const unsigned char*>(left);
  const auto* r = reinterpret_cast<const unsigned char*>(right);
  while (*l != 0 && *l == *r) {
    ++l;
    ++r;
  }
  // A prefix meets its NUL first: "a" against "ab" gives 0 - 98 = -98.
  return static_cast<int>(*l) - static_cast<int>(*r);
}

void LowerText(Text& text) {
  if (text.IsEmpty()) return;
  Platform& platform = CurrentPlatform();
  // The text owns its bytes; writing them in place keeps its length.
  char* bytes = text.GetBuffer(text.GetLength());
  const std::int32_t length = text.GetLength();
  for (std::int32_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (LeadsDoubleByte(platform, byte) && i + 1 < length) {
      // Skips the trail byte: in 0x83 0x41, 0x41 is no letter A.
      ++i;
    } else if (byte >= 'A' && byte <= 'Z') {
      bytes[i] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  text.ReleaseBuffer(length);
}
