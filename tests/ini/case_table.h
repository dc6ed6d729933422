// The table of profile cases that the Windows probe and our own functions
// both answer, and the one answer format they share. Standard C++ only: the
// probe is built for Windows from the same header.
//
// A table line holds tab-separated fields. Queries, answered in order:
//   str    <file> <section> <entry> <default> <size>   GetPrivateProfileString
//   int    <file> <section> <entry> <default>          GetPrivateProfileInt
//   write  <file> <section> <entry> <value>            WritePrivateProfileString
//   refuse <file> <section> <entry> <value>            the same, a write that ours
//          refuses (see differential.cpp); no other write may change the file
// Setup, done by the test driver before any query (the probe skips it):
//   copy   <file> <corpus file>    a fresh copy of a corpus file under a new name
//   folder <file>                  a folder where a file is looked for
//   mode   <file> <octal mode>     the file's permission bits
// Blank lines and lines starting with '#' are skipped. In a text field \xHH is
// one byte, \t \r \n \\ are what C means by them, and a field that is exactly
// \N is a null pointer. `file` is relative to the folder the run is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini_cases {

enum class Op { kString, kInt, kWrite, kRefuse, kCopy, kFolder, kMode };

struct Case {
  Op op = Op::kString;
  std::string file;
  std::optional<std::string> section;
  std::optional<std::string> entry;
  std::optional<std::string> text;  // a read's default, a write's value, the file copied
  long long number = 0;             // a string read's size, an int read's default, a mode
  int line = 0;                     // where the case stands in the table
  std::string source;               // the table line as written

  bool IsQuery() const { return !IsSetup(); }
  bool IsSetup() const { return op == Op::kCopy || op == Op::kFolder || op == Op::kMode; }
  bool IsWrite() const { return op == Op::kWrite || op == Op::kRefuse; }
};

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one field; false when an escape is malformed.
inline bool Unescape(std::string_view field, std::optional<std::string>& out) {
  if (field == "\\N") {
    out.reset();
    return true;
  }
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\':
        bytes += '\\';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 'x': {
        if (i + 2 >= field.size()) return false;
        const int high = HexDigit(field[i + 1]);
        const int low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  out = std::move(bytes);
  return true;
}

// The bytes as a field: printable ASCII as it is, everything else escaped.
inline std::string Escape(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

inline std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

inline bool ParseNumber(std::string_view field, int base, long long& out) {
  if (field.empty()) return false;
  std::size_t i = 0;
  const bool negative = field[0] == '-';
  if (negative) i = 1;
  if (i == field.size()) return false;
  long long value = 0;
  for (; i < field.size(); ++i) {
    const int digit = HexDigit(field[i]);
    if (digit < 0 || digit >= base) return false;
    value = value * base + digit;
    if (value > 0xFFFFFFFFLL) return false;
  }
  out = negative ? -value : value;
  return true;
}

// Reads one table line (not blank, not a comment) into `out`.
inline bool ParseCase(std::string_view line, Case& out) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  std::optional<std::string> file;
  if (fields.size() < 2 || !Unescape(fields[1], file) || !file || file->empty()) return false;
  out.file = std::move(*file);
  out.source = std::string(line);
  const std::string_view op = fields[0];
  if (op == "folder") {
    out.op = Op::kFolder;
    return fields.size() == 2;
  }
  if (op == "copy") {
    out.op = Op::kCopy;
    return fields.size() == 3 && Unescape(fields[2], out.text) && out.text.has_value();
  }
  if (op == "mode") {
    out.op = Op::kMode;
    return fields.size() == 3 && ParseNumber(fields[2], 8, out.number);
  }
  if (fields.size() < 5 || !Unescape(fields[2], out.section) || !Unescape(fields[3], out.entry)) {
    return false;
  }
  if (op == "str") {
    out.op = Op::kString;
    return fields.size() == 6 && Unescape(fields[4], out.text) &&
           ParseNumber(fields[5], 10, out.number) && out.number >= 0;
  }
  if (op == "int") {
    out.op = Op::kInt;
    return fields.size() == 5 && ParseNumber(fields[4], 10, out.number);
  }
  if (op == "write" || op == "refuse") {
    out.op = op == "write" ? Op::kWrite : Op::kRefuse;
    return fields.size() == 5 && Unescape(fields[4], out.text);
  }
  return false;
}

// Reads a whole table; on a bad line, `error` names it and the result is empty.
inline std::vector<Case> ParseTable(std::string_view text, std::string& error) {
  std::vector<Case> cases;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    Case parsed;
    parsed.line = lineNumber;
    if (!ParseCase(line, parsed)) {
      error = "bad table line " + std::to_string(lineNumber) + ": " + std::string(line);
      return {};
    }
    cases.push_back(std::move(parsed));
  }
  return cases;
}

// The answer lines, the same from the probe and from our functions: a string
// read's count, the bytes before it, and whether a NUL follows them.
inline std::string StringAnswer(long long count, std::string_view copied, bool terminated) {
  return "str " + std::to_string(count) + " [" + Escape(copied) + "]" +
         (terminated ? "" : " unterminated");
}

inline std::string IntAnswer(std::uint32_t value) { return "int " + std::to_string(value); }

inline std::string WriteAnswer(bool done) { return done ? "write done" : "write failed"; }

inline constexpr const char* kWriteSkipped = "write skipped";

// The lines of the code page comparison, the same from the probe and from our
// conversions: every single byte, every lead byte alone and every lead byte
// with every trail byte converted to UTF-16 and back, and every character of
// the Basic Multilingual Plane (but the surrogates) converted to code page 932.
inline std::string Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

inline std::string Hex(std::u16string_view units) {
  std::string out;
  for (const char16_t unit : units) {
    if (!out.empty()) out += ' ';
    const char bytes[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    out += Hex(std::string_view(bytes, 2));
  }
  return out;
}

inline std::string CodePageLine(std::string_view bytes, std::u16string_view wide,
                                std::string_view back) {
  return Hex(bytes) + " -> " + Hex(wide) + " -> " + Hex(back);
}

inline std::string CodePageLine(char16_t wide, std::string_view bytes) {
  return Hex(std::u16string_view(&wide, 1)) + " -> " + Hex(bytes);
}

// The byte texts that the code page comparison converts, in order.
inline std::vector<std::string> CodePageTexts(bool (*isLeadByte)(unsigned char)) {
  std::vector<std::string> texts;
  for (unsigned first = 1; first <= 0xFF; ++first) {
    const char lead = static_cast<char>(first);
    texts.emplace_back(1, lead);
    if (!isLeadByte(static_cast<unsigned char>(first))) continue;
    for (unsigned trail = 1; trail <= 0xFF; ++trail) {
      texts.push_back(std::string{lead, static_cast<char>(trail)});
    }
  }
  return texts;
}

}  // namespace ini_cases
