#include "util/text_helper.h"

#include <cstdio>

#include "framework/text_functions.h"
#include "memory/exceptions.h"
#include "platform/platform.h"

namespace {
constexpr std::int32_t kLastPosition = INT16_MAX;
// Room for any 16-bit value in decimal and its sign, whatever the buffer size.
constexpr std::int16_t kLongestNumber = 6;
}  // namespace

void TextHelper::ReplaceText(const Text& text) {
  try {
    Text::operator=(text);
  } catch (CException&) {
    Empty();
    throw;
  }
}

void TextHelper::CopyFrom(const TextHelper& source) {
  cursor = source.cursor;
  numberBufferSize = source.numberBufferSize;
  // Copying a helper onto itself leaves the text alone; otherwise the copied cursor lets this
  // helper go on from the source's position.
  if (&source != this) ReplaceText(source);
}

const Text& TextHelper::SetText(const Text& text) {
  cursor = -1;
  if (&text != this) ReplaceText(text);
  return *this;
}

const Text& TextHelper::SetNumber(std::int16_t value) {
  cursor = -1;
  Text number;
  try {
    // A small numberBufferSize is raised to 6, since -32768 needs six characters.
    const std::int16_t size = numberBufferSize > kLongestNumber ? numberBufferSize : kLongestNumber;
    char* buffer = number.GetBuffer(size);
    std::snprintf(buffer, static_cast<std::size_t>(size) + 1, "%d", value);
    number.ReleaseBuffer();
    Text::operator=(number);
  } catch (CException&) {
    number.Empty();
    Empty();
    throw;
  }
  return *this;
}

std::int16_t TextHelper::CharAt(Text& out, std::int16_t index) {
  const std::int32_t length = GetLength();
  std::int32_t size = 0;  // 0: no character begins at index
  if (index >= 0 && index < length) {
    size = LeadsDoubleByte(CurrentPlatform(), ByteAt(index)) ? 2 : 1;
    if (index + size > length) size = 0;  // a lone lead byte is no character
    if (index + size > kLastPosition) size = 0;
  }
  if (size == 0) {
    out.Empty();
    return -1;
  }
  try {
    // `out` keeps its buffer from one character to the next, so a walk
    // allocates once rather than once for every character.
    out.Assign(GetString() + index, size);
  } catch (CException&) {
    out.Empty();
    throw;
  }
  return static_cast<std::int16_t>(index + size);
}

std::int16_t TextHelper::FirstChar(Text& out) {
  cursor = CharAt(out, 0);
  return cursor >= 0 ? 1 : 0;
}

std::int16_t TextHelper::NextChar(Text& out) {
  if (cursor < 0) {
    out.Empty();
    return 0;
  }
  // At the end this stores -1, so further calls keep answering 0 until FirstChar starts a new
  // walk.
  cursor = CharAt(out, cursor);
  return cursor >= 0 ? 1 : 0;
}

std::int16_t TextHelper::Search(const Text& what, std::int16_t start, std::int16_t limit,
                                bool last) {
  if (what.IsEmpty()) return -1;
  std::int32_t end = GetLength();
  if (limit >= 0 && limit < end) end = limit;

  Text c;
  std::int16_t found = -1;
  std::int16_t at = 0;  // where the character just delivered begins
  try {
    // The walk begins at byte 0 even for a later start, because a start inside a double-byte
    // character can't be recognised from there.
    for (std::int16_t more = FirstChar(c); more != 0;) {
      if (at >= start) {
        // With limit 5, a double-byte character at 4 would end at 6, so the search stops before
        // comparing it.
        if (at + c.GetLength() > end) break;
        if (CompareText(what.GetString(), c.GetString()) == 0) {
          found = at;
          if (!last) break;
        }
      }
      // Must come before NextChar, which moves the cursor past the character it delivers.
      at = cursor;
      more = NextChar(c);
    }
  } catch (CException&) {
    c.Empty();
    throw;
  }
  return found;
}

std::int16_t TextHelper::FindChar(const Text& what, std::int16_t start, std::int16_t limit) {
  return Search(what, start, limit, false);
}

std::int16_t TextHelper::FindLastChar(const Text& what, std::int16_t start, std::int16_t limit) {
  return Search(what, start, limit, true);
}

std::int32_t TextHelper::ToLong() const {
  std::int32_t i = 0;
  const std::int32_t length = GetLength();
  while (i < length && (ByteAt(i) == ' ' || ByteAt(i) == '\t')) ++i;
  bool negative = false;
  if (i < length && (ByteAt(i) == '+' || ByteAt(i) == '-')) {
    negative = ByteAt(i) == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < length && ByteAt(i) >= '0' && ByteAt(i) <= '9'; ++i) {
    value = value * 10U + static_cast<std::uint32_t>(ByteAt(i) - '0');
  }
  // Unsigned arithmetic keeps overflow defined: 4294967297 reads as 1, and -1 becomes 0xFFFFFFFF,
  // then -1.
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}
