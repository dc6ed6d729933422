/*
 * Keeps a text in one owned block of capacity_ + 1 bytes, or in none while data_ is null. Copying
 * and assigning bytes go through Assign and joining through Append; both turn to Reserve for a
 * larger block, while moves hand the block over. Direct writers call GetBuffer, write, then call
 * ReleaseBuffer, because length_ does not follow their writes.
 */
#include "framework/text.h"

#include <cstring>
#include <utility>

#include "memory/allocation.h"
#include "memory/exceptions.h"
#include "platform/platform.h"

namespace {
std::int32_t LengthOf(const char* text) {
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  // Checked before the cast, since a larger size_t could change value when narrowed to 32 bits.
  if (length > static_cast<std::size_t>(Text::kMaxLength)) throw CMemoryException();
  return static_cast<std::int32_t>(length);
}
}  // namespace

Text::Text(const char* text) { Assign(text, LengthOf(text)); }

Text::Text(const char* bytes, std::int32_t length) { Assign(bytes, length); }

Text::Text(const Text& other) { Assign(other.data_, other.length_); }

// The source is left with no block and zero sizes, an empty text that can be used again.
Text::Text(Text&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Text& Text::operator=(const Text& other) {
  if (this != &other) Assign(other.data_, other.length_);
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    Empty();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Text& Text::operator=(const char* text) {
  Assign(text, LengthOf(text));
  return *this;
}

Text::~Text() { allocation::Release(data_); }

void Text::Empty() noexcept {
  allocation::Release(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

void Text::Reserve(std::int32_t capacity, bool keepContents) {
  if (capacity < 0 || capacity > kMaxLength) throw CMemoryException();
  // A null data_ gets a block even for capacity 0, so GetBuffer(0) still answers a writable
  // terminator.
  if (capacity <= capacity_ && data_ != nullptr) return;
  auto* block = static_cast<char*>(allocation::Allocate(static_cast<std::size_t>(capacity) + 1));
  if (keepContents && length_ > 0) std::memcpy(block, data_, static_cast<std::size_t>(length_));
  block[keepContents ? length_ : 0] = '\0';
  // Released only after the new block is allocated and filled, so a failed allocation loses
  // nothing.
  allocation::Release(data_);
  data_ = block;
  capacity_ = capacity;
  if (!keepContents) length_ = 0;
}

void Text::Assign(const char* bytes, std::int32_t length) {
  if (length <= 0 || bytes == nullptr) {
    Empty();
    return;
  }
  // Growing would release the block `bytes` points into, and memcpy must not overlap.
  if (bytes >= data_ && data_ != nullptr && bytes < data_ + capacity_ + 1) {
    // Assigning a piece of this very text: copy it out first.
    Text copy(bytes, length);
    *this = std::move(copy);
    return;
  }
  if (length > capacity_ || data_ == nullptr) {
    Reserve(length, false);
  }
  std::memcpy(data_, bytes, static_cast<std::size_t>(length));
  data_[length] = '\0';
  length_ = length;
}

void Text::Append(const char* bytes, std::int32_t length) {
  if (length <= 0 || bytes == nullptr) return;
  // Written as a subtraction because length_ + length could overflow.
  if (length > kMaxLength - length_) throw CMemoryException();
  const std::int32_t needed = length_ + length;
  if (needed > capacity_ || data_ == nullptr) {
    // A piece of this text needs a copy only when the block is replaced; otherwise memmove copes
    // with overlap.
    if (data_ != nullptr && bytes >= data_ && bytes < data_ + capacity_ + 1) {
      Text copy(bytes, length);
      Append(copy.data_, copy.length_);
      return;
    }
    // Grow geometrically so that appending byte by byte stays linear.
    std::int32_t capacity = capacity_ > 0 ? capacity_ : 15;
    // From 15, a need of 40 gives 31, then 63. Beyond half of kMaxLength it jumps to kMaxLength,
    // so doubling cannot overflow.
    while (capacity < needed) {
      capacity = capacity > kMaxLength / 2 ? kMaxLength : capacity * 2 + 1;
    }
    Reserve(capacity, true);
  }
  std::memmove(data_ + length_, bytes, static_cast<std::size_t>(length));
  length_ = needed;
  data_[length_] = '\0';
}

Text& Text::operator+=(const Text& other) {
  Append(other.data_, other.length_);
  return *this;
}

Text& Text::operator+=(const char* text) {
  Append(text, LengthOf(text));
  return *this;
}

Text Text::Left(std::int32_t count) const {
  if (count <= 0) return Text();
  return Text(data_, count < length_ ? count : length_);
}

Text Text::Mid(std::int32_t index) const {
  if (index < 0) index = 0;
  if (index >= length_) return Text();
  return Text(data_ + index, length_ - index);
}

std::int32_t Text::Find(const Text& what) const {
  if (what.length_ == 0) return 0;
  Platform& platform = CurrentPlatform();
  for (std::int32_t at = 0; at + what.length_ <= length_;) {
    // The first byte is compared here: most places differ in it.
    if (data_[at] == what.data_[0] &&
        std::memcmp(data_ + at, what.data_, static_cast<std::size_t>(what.length_)) == 0) {
      return at;
    }
    // With 0x83 as a lead byte, a search for 0x5C in 0x83 0x5C 0x5C steps from 0 to 2 and answers
    // 2, not 1.
    at += (LeadsDoubleByte(platform, ByteAt(at)) && at + 1 < length_) ? 2 : 1;
  }
  return -1;
}

char* Text::GetBuffer(std::int32_t size) {
  // Also lifts a negative size, which Reserve would refuse.
  if (size < length_) size = length_;
  Reserve(size, true);
  return data_;
}

void Text::ReleaseBuffer(std::int32_t length) noexcept {
  if (data_ == nullptr) return;
  // The bound covers a writer that left no NUL: the length becomes capacity_, and the terminator
  // still fits in the extra byte.
  if (length < 0)
    length = static_cast<std::int32_t>(strnlen(data_, static_cast<std::size_t>(capacity_)));
  if (length > capacity_) length = capacity_;
  length_ = length;
  data_[length_] = '\0';
}

Text operator+(const Text& left, const Text& right) {
  Text result;
  // Reserving the sum once spares both appends a reallocation. Two longest texts add up to
  // 0x7FFFFFFE, which still fits before Reserve refuses it.
  result.GetBuffer(left.GetLength() + right.GetLength());
  result.Append(left.GetString(), left.GetLength());
  result.Append(right.GetString(), right.GetLength());
  return result;
}
