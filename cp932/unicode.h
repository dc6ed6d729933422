// Code page 932 and Unicode, as Windows converts between them
// (MultiByteToWideChar and WideCharToMultiByte with code page 932).
//
// - A lead byte and any trail byte are one character; a pair that code page
//   932 assigns nothing to, and a lead byte standing alone, become
//   kDefaultCharacter.
// - Some characters have two or three forms (the NEC and IBM extension
//   rows); converting back gives one, the preferred form.
// - Every character code page 932 has lies in the Basic Multilingual Plane.
// The pair table is generated at build time (make_unicode_table.cpp) and
// is constant data; the table from Unicode back is built on first use, so a
// program that converts only ASCII never builds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp932 {

// What Windows makes of a pair code page 932 assigns nothing to, and of a
// lead byte alone: KATAKANA MIDDLE DOT, which code page 932 writes 0x81 0x45.
inline constexpr char16_t kDefaultCharacter = 0x30FB;
inline constexpr std::uint16_t kDefaultCharacterForm = 0x8145;

// A code page 932 form: one byte, or a lead byte (high) and a trail byte
// (low).
using Form = std::uint16_t;
// No form (0xFF is no lead byte).
inline constexpr Form kNoForm = 0xFFFF;

// The character of one byte: ASCII as itself, the half-width katakana,
// U+0080 and the private-use characters Windows gives 0xA0 and 0xFD-0xFF;
// kDefaultCharacter for a lead byte.
char16_t ByteToUnicode(unsigned char byte);

// The character of a lead byte and a trail byte (kDefaultCharacter where the
// pair is unassigned).
char16_t PairToUnicode(unsigned char lead, unsigned char trail);

// The character of a code page 932 character of 1 or 2 bytes.
char16_t ToUnicode(std::string_view character);

// The form converting a pair to Unicode and back gives: the pair itself, the
// preferred form of a character written in more than one way, or
// kDefaultCharacterForm for an unassigned pair.
Form CanonicalPair(unsigned char lead, unsigned char trail);

enum class Substitutes {
  kNone,     // a character's own form only
  kBestFit,  // else the look-alike Windows writes for it ("best fit")
};

// The form Windows writes for a Unicode character: its canonical form, else
// with kBestFit its look-alike; kNoForm when it has none (Windows writes '?').
Form FromUnicode(char32_t character, Substitutes substitutes);

// Appends a form's one or two bytes.
void AppendForm(Form form, std::string& out);

// Hands `put` the UTF-8 bytes of a character of the Basic Multilingual Plane
// (where every character of code page 932 is), one at a time.
template <typename Put>
void PutUtf8(char32_t character, Put put) {
  if (character < 0x80) {
    put(static_cast<char>(character));
  } else if (character < 0x800) {
    put(static_cast<char>(0xC0 | (character >> 6)));
    put(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    put(static_cast<char>(0xE0 | (character >> 12)));
    put(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

inline void AppendUtf8(char32_t character, std::string& out) {
  PutUtf8(character, [&out](char byte) { out += byte; });
}

}  // namespace cp932
