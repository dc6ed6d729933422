#include "platform/json_line.h"

#include <charconv>
#include <cstdio>

const char* JsonEscapeOf(char32_t character, char (&code)[8]) {
  switch (character) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      if (character >= 0x20 && character != 0x7F) return nullptr;
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(character));
      return code;
  }
}

std::string JsonEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  char code[8];
  for (const char c : text) {
    // Bytes of 0x80 and above belong to UTF-8 characters, which stand as they are.
    const char* escape = JsonEscapeOf(static_cast<unsigned char>(c), code);
    if (escape != nullptr) {
      escaped += escape;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

JsonLine::JsonLine(std::string_view event) : line_(1, '{') { Text("event", event); }

// Characters are appended one at a time: GCC 12 warns falsely (-Wrestrict)
// on appending short literals to a string that may have grown.
void JsonLine::Key(std::string_view key) {
  if (line_.size() > 1) line_.push_back(',');
  line_.push_back('"');
  line_.append(key);
  line_.push_back('"');
  line_.push_back(':');
}

JsonLine& JsonLine::Number(std::string_view key, std::int64_t value) {
  Key(key);
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  line_.append(digits, static_cast<std::size_t>(written.ptr - digits));
  return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view utf8) {
  Key(key);
  line_.push_back('"');
  line_.append(JsonEscape(utf8));
  line_.push_back('"');
  return *this;
}

JsonLine& JsonLine::Reserve(std::size_t more) {
  line_.reserve(line_.size() + more);
  return *this;
}

const std::string& JsonLine::Close() {
  if (!closed_) line_.push_back('}');
  closed_ = true;
  return line_;
}
