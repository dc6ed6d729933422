// The framework's growable text: code page 932 bytes that the text owns,
// always NUL-terminated, with its length.
//
// Every buffer comes from the allocation funnel, so running out of memory
// while a text grows raises CMemoryException. An operation that raises leaves
// the text as it was before the operation.
#pragma once

#include <cstdint>

class Text {
 public:
  Text() noexcept = default;
  Text(const char* text);  // NOLINT(google-explicit-constructor): texts read like strings
  Text(const char* bytes, std::int32_t length);
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  Text& operator=(const char* text);
  ~Text();

  std::int32_t GetLength() const noexcept { return length_; }
  bool IsEmpty() const noexcept { return length_ == 0; }
  // Empties the text and gives its memory back.
  void Empty() noexcept;

  // The bytes, NUL-terminated; "" for an empty text.
  const char* GetString() const noexcept { return data_ != nullptr ? data_ : ""; }
  unsigned char ByteAt(std::int32_t index) const noexcept {
    return static_cast<unsigned char>(data_[index]);
  }

  void Assign(const char* bytes, std::int32_t length);
  void Append(const char* bytes, std::int32_t length);
  Text& operator+=(const Text& other);
  Text& operator+=(const char* text);

  // The first `count` bytes (all of them when count is larger).
  Text Left(std::int32_t count) const;
  // The bytes from `index` to the end (empty when index is past the end).
  Text Mid(std::int32_t index) const;

  // Byte index of the first occurrence of `what`, or -1. Candidate positions
  // step by whole code page 932 characters, so a match never starts on the
  // second byte of a double-byte character. An empty `what` is found at 0.
  std::int32_t Find(const Text& what) const;

  // Direct access for a platform call that writes into the text: reserves
  // room for `size` bytes plus the terminator and answers the buffer. The
  // text keeps its length until ReleaseBuffer sets the length of the NUL-
  // terminated text written (or `length` when it is not negative).
  char* GetBuffer(std::int32_t size);
  void ReleaseBuffer(std::int32_t length = -1) noexcept;

  // Largest length a text may take; growing past it is memory exhaustion.
  static constexpr std::int32_t kMaxLength = 0x3FFFFFFF;

 private:
  void Reserve(std::int32_t capacity, bool keepContents);

  char* data_ = nullptr;
  std::int32_t length_ = 0;
  std::int32_t capacity_ = 0;  // bytes usable before the terminator
};

Text operator+(const Text& left, const Text& right);

inline bool operator==(const Text& left, const Text& right) noexcept {
  if (left.GetLength() != right.GetLength()) return false;
  for (std::int32_t i = 0; i < left.GetLength(); ++i) {
    if (left.ByteAt(i) != right.ByteAt(i)) return false;
  }
  return true;
}
