// The generated tables behind unicode.h (make_unicode_table.cpp writes their
// definitions into the build tree).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cp932/unicode.h"

namespace cp932::table {

// Trail bytes outside 0x40-0xFC make no pair with any lead byte.
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFC;
constexpr std::size_t kLeadBytes = 60;  // 0x81-0x9F and 0xE0-0xFC
constexpr std::size_t kTrailBytes = kLastTrail - kFirstTrail + 1;

// The character of each pair, by lead byte (0x81 first) and trail byte
// (kFirstTrail first); kDefaultCharacter where unassigned.
extern const char16_t kPairToUnicode[kLeadBytes][kTrailBytes];

// The assigned pairs whose canonical form is another, in increasing order.
struct PreferredForm {
  std::uint16_t pair;
  Form form;
};
extern const std::size_t kPreferredFormCount;
extern const PreferredForm kPreferredForms[];

}  // namespace cp932::table
