/*
 * Turns the text of a profile value or default into the string or number a read answers. Text is
 * put in canonical form first, then loses trailing spaces or quotes; ReadableDefault runs
 * PlainDefault and then ReadableText. ParseInteger works on the bytes it is given.
 */
#include "ini/value.h"

#include "ini/code_page.h"

namespace ini {

std::string ReadableText(std::string_view text) {
  std::string readable = code_page::Canonical(text);
  // Without the size check a lone quote would match itself. One pair goes at most: ''x'' gives
  // 'x'.
  if (readable.size() >= 2 && (readable[0] == '"' || readable[0] == '\'') &&
      readable.back() == readable[0]) {
    readable.pop_back();
    readable.erase(0, 1);
  }
  return readable;
}

std::string PlainDefault(const char* defaultText) {
  if (defaultText == nullptr) return {};
  std::string text = code_page::Canonical(defaultText);
  // The end of the last character that is not a space, walking forward
  // because a trail byte may look like anything.
  std::size_t keep = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = code_page::CharacterLength(text, at);
    if (at == 0 || length != 1 || text[at] != ' ') keep = at + length;
    at += length;
  }
  text.resize(keep);
  return text;
}

// Spaces go before quotes, so a space inside the closing quote stays.
std::string ReadableDefault(const char* defaultText) {
  return ReadableText(PlainDefault(defaultText));
}

std::uint32_t ParseInteger(std::string_view text) {
  // The cut comes before blanks are skipped, so leading blanks use up the limit too.
  text = text.substr(0, kIntegerTextLimit);
  std::size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  std::uint32_t base = 10;
  if (at + 1 < text.size() && text[at] == '0') {
    const char prefix = text[at + 1];
    if (prefix == 'x' || prefix == 'o' || prefix == 'b') {
      base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
      at += 2;
    }
  }
  std::uint32_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    // 36 is no digit in any base here, so other characters end the loop.
    std::uint32_t digit = 36;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    if (digit >= base) break;
    // Unsigned arithmetic wraps: 4294967297 gives 1.
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

}  // namespace ini
