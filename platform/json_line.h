// One line of the transcript: a JSON object whose keys keep the order in
// which they are added, with no line break inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// `text` (UTF-8) as the contents of a JSON string: quotes, backslashes and
// control characters escaped.
std::string JsonEscape(std::string_view text);

// The escape of a character that a JSON string cannot hold as it is (a
// quote, a backslash, a control character), made in `code` where it needs
// room; null for any other character. Allocates nothing.
const char* JsonEscapeOf(char32_t character, char (&code)[8]);

class JsonLine {
 public:
  // {"event":"<event>"
  explicit JsonLine(std::string_view event);

  JsonLine& Number(std::string_view key, std::int64_t value);
  // `utf8` as a JSON string.
  JsonLine& Text(std::string_view key, std::string_view utf8);

  // Room for `more` bytes after what the line holds, so that adding a
  // number and closing the object need no memory.
  JsonLine& Reserve(std::size_t more);

  // Closes the object (once) and answers the whole line.
  const std::string& Close();

 private:
  void Key(std::string_view key);

  std::string line_;
  bool closed_ = false;
};
