// Win32Platform: message boxes and alert sounds.
#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

void Win32Platform::SetDialogColours(Rgb background, Rgb text) { colours_.Set(background, text); }

void Win32Platform::MessageBeep(std::uint16_t type) { ::MessageBeep(type & 0xF0u); }

std::uint16_t Win32Platform::MessageBox(const char* text, const char* caption, std::uint16_t type) {
  const win32::WideText wideText(text);
  const win32::WideText wideCaption(caption);
  return static_cast<std::uint16_t>(colours_.Show(wideText.get(), wideCaption.get(), type));
}
