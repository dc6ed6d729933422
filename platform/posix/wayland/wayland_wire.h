// Wayland wire messages: an object id, then the message's size in bytes (its
// header included) and its opcode in one 32-bit word, then the arguments,
// each a multiple of four bytes, all in the machine's own byte order.
// Strings and arrays are a 32-bit length and the bytes padded to four;
// a string's length counts its closing NUL, and 0 is the null string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wayland {

inline constexpr std::size_t kHeaderSize = 8;

struct Message {
  std::uint32_t object = 0;
  std::uint16_t opcode = 0;
  std::string_view arguments;
};

enum class Framing {
  whole,       // a whole message begins `in`
  incomplete,  // more bytes are needed
  malformed,   // a size no message can have
};

// The message at the start of `in`, and how many bytes it takes.
Framing NextMessage(std::string_view in, Message* message, std::size_t* size);

// Reads a message's arguments in order; a read past the end, or a string
// or array whose length runs past it, fails and fails every later read.
class ArgumentReader {
 public:
  explicit ArgumentReader(std::string_view arguments) : rest_(arguments) {}
  bool Uint(std::uint32_t* value);
  // A string that is not null, up to its first NUL; a null one, or one
  // not closed by a NUL, fails.
  bool String(std::string_view* value);
  bool Array(std::string_view* value);
  bool Ok() const { return ok_; }

 private:
  bool Bytes(std::string_view* value, bool text);
  std::string_view rest_;
  bool ok_ = true;
};

// Appends one request to `out`: Begin, the arguments in order, End.
class MessageWriter {
 public:
  MessageWriter(std::string& out, std::uint32_t object, std::uint16_t opcode);
  MessageWriter& Uint(std::uint32_t value);
  MessageWriter& String(std::string_view value);
  // Writes the message's size into its header.
  void End();

 private:
  std::string& out_;
  std::size_t start_;
};

std::uint32_t ReadUint(std::string_view in, std::size_t at);

}  // namespace wayland
