/*
 * Converts single characters between code page 932 and Unicode through the cp932 functions, and
 * brings whole texts to canonical form by cutting them with CharacterLength and passing each
 * piece, one or two bytes, to AppendCanonical.
 */
#include "ini/code_page.h"

#include "cp932/unicode.h"

namespace ini::code_page {

char32_t ToUnicode(std::string_view character) { return cp932::ToUnicode(character); }

void AppendCanonical(std::string_view character, std::string& out) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    if (cp932::IsLeadByte(first)) {
      // One byte becomes a two-byte form here, so Canonical's result can outgrow the size it
      // reserved.
      cp932::AppendForm(cp932::kDefaultCharacterForm, out);
    } else {
      out += character[0];
    }
    return;
  }
  cp932::AppendForm(cp932::CanonicalPair(first, static_cast<unsigned char>(character[1])), out);
}

std::string Canonical(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterLength(text, at);
    AppendCanonical(text.substr(at, length), out);
    at += length;
  }
  return out;
}

bool AppendFromUnicode(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
    return true;
  }
  if (const cp932::Form own = cp932::FromUnicode(character, cp932::Substitutes::kNone);
      own != cp932::kNoForm) {
    cp932::AppendForm(own, out);
    return true;
  }
  // Reached only when the character has no form of its own, so even a look-alike found here
  // returns false.
  const cp932::Form fit = cp932::FromUnicode(character, cp932::Substitutes::kBestFit);
  if (fit == cp932::kNoForm) {
    out += '?';
  } else {
    cp932::AppendForm(fit, out);
  }
  return false;
}

}  // namespace ini::code_page
