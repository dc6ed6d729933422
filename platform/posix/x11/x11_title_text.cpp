#include "platform/posix/x11/x11_title_text.h"

namespace desktop {
namespace {

bool Printable(unsigned char c, bool latin1) {
  return (c >= 0x20 && c <= 0x7E) || (latin1 && c >= 0xA0);
}

}  // namespace

std::string Latin1ToUtf8(const unsigned char* text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool PlainText(const std::string& bytes, bool latin1) {
  for (const char c : bytes) {
    if (!Printable(static_cast<unsigned char>(c), latin1)) return false;
  }
  return true;
}

}  // namespace desktop
