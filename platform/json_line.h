// One line of the transcript: a JSON object whose keys keep the order in
// which they are added, with no line break inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `text` (UTF-8) as the contents of a JSON string: quotes, backslashes and
// control characters escaped.
std::string JsonEscape(std::string_view text);

class JsonLine {
 public:
  // {"event":"<event>"
  explicit JsonLine(std::string_view event);

  JsonLine& Number(std::string_view key, std::int64_t value);
  // `utf8` as a JSON string.
  JsonLine& Text(std::string_view key, std::string_view utf8);

  // The whole object.
  std::string Close() const { return line_ + "}"; }

 private:
  void Key(std::string_view key);

  std::string line_;
};
