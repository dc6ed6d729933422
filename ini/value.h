// What a profile read answers, from the text it found: the rules that
// GetPrivateProfileString and GetPrivateProfileInt apply to a value or a
// default before handing it out. Pure functions over code page 932 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ini {

// An integer is read from the first characters of its value only, as
// Windows reads it through a buffer of 30 characters.
constexpr std::size_t kIntegerTextLimit = 29;

// A value or default as a read hands it out: in canonical form (see
// code_page.h), and without the quotes when it starts and ends with the same
// quote, double or single ("'x'" gives x; a lone '"' stays).
std::string ReadableText(std::string_view text);

// The default as a read hands it out from a file it cannot open (a folder,
// a path through a missing folder): in canonical form, a null default empty,
// and without trailing spaces (0x20 only), though never the first character.
std::string PlainDefault(const char* defaultText);

// The default as a read hands it out from a file that is there or missing:
// PlainDefault, then without quotes as ReadableText.
std::string ReadableDefault(const char* defaultText);

// The value of an integer entry (already through ReadableText): blanks and
// control characters skipped, one optional sign, then a prefix 0x, 0o or 0b
// (lower case only) for base 16, 8 or 2, else base 10; digits up to the first
// that is not one; the result taken modulo 2^32, negated for '-'. No digits
// give 0. Only the first kIntegerTextLimit bytes are read.
std::uint32_t ParseInteger(std::string_view text);

}  // namespace ini
