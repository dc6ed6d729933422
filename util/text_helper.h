// A text with a character cursor, single-character searches and number
// conversion.
//
// The cursor walks the text forward one whole code page 932 character at a
// time, so a double-byte character is never split and its trail byte (which
// may equal a backslash) is never seen alone. Code page 932 cannot be walked
// backwards, so every walk starts at the first byte or at a cursor value that
// a forward walk produced.
//
// Positions are 16-bit. A walk reaches no further than what a 16-bit position
// can follow: a character that would end past byte 32767 ends the walk, so no
// input can make a position wrap.
#pragma once

#include <cstdint>

#include "framework/text.h"

class TextHelper : public Text {
 public:
  TextHelper() = default;
  TextHelper(const TextHelper&) = delete;
  TextHelper& operator=(const TextHelper&) = delete;
  ~TextHelper() = default;  // not virtual: helpers are never deleted through a base

  // Copies cursor and number buffer size from `source`, then its text.
  virtual void CopyFrom(const TextHelper& source);

  // Ends any walk, then takes a copy of `text`.
  const Text& SetText(const Text& text);
  // Ends any walk, then takes `value` in decimal ("%d").
  const Text& SetNumber(std::int16_t value);

  // The character that begins at `index` into `out`; answers the index after
  // it, or -1 with `out` empty when no character begins there.
  std::int16_t CharAt(Text& out, std::int16_t index);
  // Starts a walk at the first character; 1 when there was one.
  std::int16_t FirstChar(Text& out);
  // The next character of the walk; 0 with `out` empty when there is none.
  std::int16_t NextChar(Text& out);

  // Index of the first (last) character at or after `start` and ending at or
  // before `limit` (-1: the end) that equals the one character `what`; -1
  // when there is none.
  std::int16_t FindChar(const Text& what, std::int16_t start, std::int16_t limit);
  std::int16_t FindLastChar(const Text& what, std::int16_t start, std::int16_t limit);

  // The text read as a decimal number: blanks and tabs, a sign, digits;
  // wraps modulo 2^32 without error.
  std::int32_t ToLong() const;

  // -1: no walk; else the index at which the walk's next character begins.
  std::int16_t cursor = -1;
  // Bytes reserved when a number is formatted into the text.
  std::int16_t numberBufferSize = 32;

 protected:
  // Replaces the text; empties it and passes the exception on when it fails.
  void ReplaceText(const Text& text);

 private:
  std::int16_t Search(const Text& what, std::int16_t start, std::int16_t limit, bool last);
};
