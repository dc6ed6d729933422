// The facts of code page 932 that every layer shares: which bytes begin a
// double-byte character, how long the character at a position is, and how a
// text is cut to fit a buffer without splitting a character.
//
// A trail byte takes the values 0x40-0x7E and 0x80-0xFC, so it can equal a
// backslash or other punctuation. Code page 932 cannot be walked backwards:
// every walk goes forward from the first byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cp932 {

// The lead-byte ranges 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Bytes of the character that begins at `at`: 2 for a lead byte with a byte
// after it, else 1 (a lead byte at the end stands alone).
constexpr std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// The length of the longest run of whole characters at the start of `text`
// that takes at most `room` bytes.
constexpr std::size_t WholeCharactersIn(std::string_view text, std::size_t room) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + CharacterLength(text, end);
    if (next > room) break;
    end = next;
  }
  return end;
}

// Copies the longest run of whole characters of `text` that leaves room for a
// NUL into `buffer` of `size` bytes, ends it with NUL and answers the bytes
// copied. Writes nothing and answers 0 when there is no buffer.
inline int CopyWholeCharacters(std::string_view text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::size_t count = WholeCharactersIn(text, static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace cp932
