#include "platform/posix/wayland/wayland_wire.h"

#include <cstring>

namespace wayland {
namespace {

std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

void PutUint(std::string& out, std::uint32_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

}  // namespace

std::uint32_t ReadUint(std::string_view in, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, in.data() + at, sizeof value);
  return value;
}

Framing NextMessage(std::string_view in, Message* message, std::size_t* size) {
  if (in.size() < kHeaderSize) return Framing::incomplete;
  const std::uint32_t word = ReadUint(in, 4);
  const std::size_t whole = word >> 16;
  if (whole < kHeaderSize || whole % 4 != 0) return Framing::malformed;
  if (in.size() < whole) return Framing::incomplete;
  message->object = ReadUint(in, 0);
  message->opcode = static_cast<std::uint16_t>(word & 0xFFFF);
  message->arguments = in.substr(kHeaderSize, whole - kHeaderSize);
  *size = whole;
  return Framing::whole;
}

bool ArgumentReader::Uint(std::uint32_t* value) {
  if (!ok_ || rest_.size() < 4) return ok_ = false;
  *value = ReadUint(rest_, 0);
  rest_.remove_prefix(4);
  return true;
}

bool ArgumentReader::Bytes(std::string_view* value, bool text) {
  std::uint32_t length = 0;
  if (!Uint(&length)) return false;
  if (length > rest_.size() || Padded(length) > rest_.size()) return ok_ = false;
  std::string_view bytes = rest_.substr(0, length);
  rest_.remove_prefix(Padded(length));
  if (text) {
    // Not null and closed by its NUL; a NUL inside ends the text, as the
    // C string libwayland-client hands its listeners does.
    if (length == 0 || bytes.back() != '\0') return ok_ = false;
    bytes = bytes.substr(0, bytes.find('\0'));
  }
  *value = bytes;
  return true;
}

bool ArgumentReader::String(std::string_view* value) { return Bytes(value, true); }

bool ArgumentReader::Array(std::string_view* value) { return Bytes(value, false); }

MessageWriter::MessageWriter(std::string& out, std::uint32_t object, std::uint16_t opcode)
    : out_(out), start_(out.size()) {
  PutUint(out_, object);
  PutUint(out_, opcode);
}

MessageWriter& MessageWriter::Uint(std::uint32_t value) {
  PutUint(out_, value);
  return *this;
}

MessageWriter& MessageWriter::String(std::string_view value) {
  PutUint(out_, static_cast<std::uint32_t>(value.size() + 1));
  out_.append(value);
  out_.append(Padded(value.size() + 1) - value.size(), '\0');
  return *this;
}

void MessageWriter::End() {
  const auto size = static_cast<std::uint32_t>(out_.size() - start_);
  const std::uint32_t word = (size << 16) | ReadUint(out_, start_ + 4);
  std::memcpy(out_.data() + start_ + 4, &word, sizeof word);
}

}  // namespace wayland
