// Numbers in X protocol messages: the connection asks for little-endian byte
// order, whatever the machine's, so both directions are read and written so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace x11::bytes {

inline void Put8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }

inline void Put16(std::string& out, unsigned value) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  out.append(bytes, sizeof bytes);
}

inline void Put32(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF),
                         static_cast<char>((value >> 24) & 0xFF)};
  out.append(bytes, sizeof bytes);
}

// Zero bytes up to the next multiple of four.
inline void Pad(std::string& out) {
  while (out.size() % 4 != 0) Put8(out, 0);
}

inline std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

inline unsigned Get8(std::string_view in, std::size_t at) {
  return static_cast<unsigned char>(in[at]);
}

inline unsigned Get16(std::string_view in, std::size_t at) {
  return Get8(in, at) | (Get8(in, at + 1) << 8);
}

inline std::uint32_t Get32(std::string_view in, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(in, at)) |
         (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

}  // namespace x11::bytes
