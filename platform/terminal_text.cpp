/*
 * Copies the text byte by byte and spells out the control characters it meets, so the result can
 * be longer than the input.
 */
#include "platform/terminal_text.h"

#include <cstdio>

std::string TerminalText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      shown.push_back('^');
      // ESC is 0x1B, and 0x1B + 0x40 = 0x5B, which is '['.
      shown.push_back(byte == 0x7F ? '?' : static_cast<char>(byte + 0x40));
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080-U+009F, the C1 controls, are 0xC2 and their own low byte.
      char name[16];
      // The increment steps onto the second byte, so the pair is consumed together.
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned char>(utf8[++i]));
      shown.append(name);
    } else {
      shown.push_back(utf8[i]);
    }
  }
  return shown;
}
