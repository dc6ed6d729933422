// The writer's check that a write reads back: what every entry of a profile
// text reads as, before and after the write, compared as a read sees them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace ini {

// A profile's text as the parser reads it, with the positions of the
// characters that are not the file's own (see encoding.h).
struct ReadableProfile {
  std::string_view text;
  std::span<const std::size_t> inexact;
};

// Whether `after` reads as `before` with `value` written as `entry` of
// `section` (names and value as given to the writer): that entry reads back
// with exactly that value, trimmed and in canonical form; and every other
// entry a read can reach reads as it did. For a deletion (`value` nullopt) the
// entry reads as it would without its line (as absent, or as a later entry of
// the same name in the section, which a read then finds).
// Linear in the two texts.
bool ReadsAsWritten(ReadableProfile before, ReadableProfile after, std::string_view section,
                    std::string_view entry, std::optional<std::string_view> value);

}  // namespace ini
