// The parser's wide byte searches find what a search byte by byte finds, at
// every width this processor runs, wherever in a block the byte stands.
#include "ini/byte_search.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

using ini::byte_search::Width;

std::size_t FirstOf(std::string_view text, std::size_t at, std::string_view bytes) {
  for (; at < text.size(); ++at) {
    if (bytes.find(text[at]) != std::string_view::npos ||
        (static_cast<unsigned char>(text[at]) & 0x80) != 0) {
      return at;
    }
  }
  return text.size();
}

// A text of `size` plain bytes with `hit` at `position` (if inside), in a
// buffer whose bytes after the text are, from the second on, '[' and line
// breaks: a search that reads past the text's end would find one of them.
std::string_view Placed(std::string& buffer, std::size_t size, std::size_t position, char hit) {
  buffer.assign(size, 'a');
  if (position < size) buffer[position] = hit;
  buffer += "a" + std::string(160, '[') + "\r\n\x80";
  return std::string_view(buffer).substr(0, size);
}

TEST(ByteSearch, EveryWidthFindsTheFirstOpenOrHighByte) {
  const auto widest = static_cast<int>(ini::byte_search::Widest());
  std::string buffer;
  for (int w = 0; w <= widest; ++w) {
    const auto width = static_cast<Width>(w);
    for (std::size_t size = 0; size <= 200; ++size) {
      for (std::size_t position = 0; position <= size; ++position) {
        for (const char hit : {'[', '\x80', '\xFF'}) {
          const std::string_view text = Placed(buffer, size, position, hit);
          for (const std::size_t from : {std::size_t{0}, position / 2, position, position + 1}) {
            if (from > size) continue;
            ASSERT_EQ(ini::byte_search::FindOpenOrHighByte(text, from, width),
                      FirstOf(text, from, "["))
                << "width " << w << ", size " << size << ", hit at " << position << ", from "
                << from;
          }
        }
      }
    }
  }
}

TEST(ByteSearch, FindsTheFirstLineBreakOrHighByte) {
  std::string buffer;
  for (std::size_t size = 0; size <= 100; ++size) {
    for (std::size_t position = 0; position <= size; ++position) {
      for (const char hit : {'\r', '\n', '\x80', '\xFC'}) {
        const std::string_view text = Placed(buffer, size, position, hit);
        for (const std::size_t from : {std::size_t{0}, position, position + 1}) {
          if (from > size) continue;
          ASSERT_EQ(ini::byte_search::FindBreakOrHighByte(text, from), FirstOf(text, from, "\r\n"))
              << "size " << size << ", hit at " << position << ", from " << from;
        }
      }
    }
  }
}

// A '[' is not a hit for the line-break search, nor a line break for the other.
TEST(ByteSearch, EachSearchStopsOnlyAtItsOwnBytes) {
  const std::string text = std::string(70, 'a') + "\r\n" + std::string(70, 'b') + "[";
  EXPECT_EQ(ini::byte_search::FindOpenOrHighByte(text, 0), 142u);
  const std::string opens = std::string(70, '[') + "\n";
  EXPECT_EQ(ini::byte_search::FindBreakOrHighByte(opens, 0), 70u);
}

}  // namespace
