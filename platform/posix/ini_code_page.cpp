/*
 * Maps code page 932 characters to Unicode and back through two tables, each built once on first
 * use. The pair table comes from iconv and holds, for each lead and trail byte, the character and
 * its canonical bytes. The reverse table is derived from it, from the single bytes and from the
 * look-alike list, so building it builds the pair table first. ToUnicode and the canonical
 * functions read the pair table; AppendFromUnicode reads the reverse one. ASCII is answered before
 * either table is touched.
 */
#include "platform/posix/ini_code_page.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/posix/iconv_handle.h"

namespace ini::code_page {
namespace {

constexpr char32_t kUnassigned = 0x30FB;     // what Windows makes of a byte pair it cannot map
constexpr char kUnassignedForm[] = "\x81\x45";
constexpr std::size_t kLeadBytes = 60;       // 0x81-0x9F and 0xE0-0xFC
// Without a code page 932 converter every pair stands for itself, above Unicode.
constexpr char32_t kPairWithoutConverter = 0x110000;

// Packs the two lead byte ranges into rows without a gap: 0x81 to 0x9F give 0 to 30, and 0xE0 to
// 0xFC give 31 to 59. The argument must be a lead byte, since another value can give a row outside
// the table.
std::size_t LeadIndex(unsigned char lead) {
  return lead <= 0x9F ? static_cast<std::size_t>(lead - 0x81)
                      : static_cast<std::size_t>(lead - 0xE0 + 31);
}

// Converts one character at a time through one iconv descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(to, from) {}
  bool valid() const { return handle_.valid(); }

  // Converts all of `in`; the bytes written, or -1 when `in` does not convert whole.
  long Convert(const void* in, std::size_t size, void* out, std::size_t room) {
    // Puts the descriptor back into its initial state, so that a conversion that stopped partway
    // cannot affect this one.
    iconv(handle_.get(), nullptr, nullptr, nullptr, nullptr);
    char* inPointer = static_cast<char*>(const_cast<void*>(in));
    char* outPointer = static_cast<char*>(out);
    std::size_t outLeft = room;
    // iconv counts `size` down as it consumes input, so anything left over means the input did not
    // convert whole.
    if (iconv(handle_.get(), &inPointer, &size, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
        size != 0) {
      return -1;
    }
    return static_cast<long>(room - outLeft);
  }

 private:
  posix::IconvHandle handle_;
};

// Every lead byte and trail byte: its Unicode character and its canonical form.
struct PairTable {
  std::array<std::array<char32_t, 256>, kLeadBytes> unicode{};
  // The canonical form: high byte, low byte; a high byte of 0 means one byte.
  std::array<std::array<std::uint16_t, 256>, kLeadBytes> canonical{};
};

// Decodes each pair to UTF-32 and encodes the result again. The bytes that come back are the
// canonical form, so two pairs that decode to the same character end with the same form.
std::unique_ptr<PairTable> BuildPairTable() {
  auto table = std::make_unique<PairTable>();
  Converter decoder("UTF-32LE", "CP932");
  Converter encoder("CP932", "UTF-32LE");
  const bool haveConverter = decoder.valid() && encoder.valid();
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    const std::size_t row = LeadIndex(static_cast<unsigned char>(lead));
    // Trail byte 0 is left out because CharacterLength never joins a NUL to a lead byte; column 0
    // stays zero.
    for (unsigned trail = 1; trail <= 0xFF; ++trail) {
      const unsigned pair = lead << 8 | trail;
      char32_t& unicode = table->unicode[row][trail];
      std::uint16_t& canonical = table->canonical[row][trail];
      if (!haveConverter) {
        // Each pair gets a value of its own, 0x81 0x40 becoming 0x118140, so different pairs still
        // compare as different. BuildReverseTable skips these values because they lie beyond its
        // range.
        unicode = kPairWithoutConverter + pair;
        canonical = static_cast<std::uint16_t>(pair);
        continue;
      }
      const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
      std::uint32_t decoded[2];
      unsigned char encoded[4];
      long encodedSize = -1;
      // Four bytes are exactly one UTF-32 character. The buffer has room for two, so a pair that
      // decodes as two separate characters gives 8 and is treated as unassigned.
      if (decoder.Convert(bytes, 2, decoded, sizeof decoded) == 4) {
        encodedSize = encoder.Convert(decoded, 4, encoded, sizeof encoded);
      }
      if (encodedSize == 1 || encodedSize == 2) {
        unicode = decoded[0];
        canonical = encodedSize == 1 ? encoded[0]
                                     : static_cast<std::uint16_t>(encoded[0] << 8 | encoded[1]);
      } else {
        unicode = kUnassigned;
        // The same two bytes as kUnassignedForm, packed with the high byte first as AppendForm
        // expects.
        canonical = 0x8145;
      }
    }
  }
  return table;
}

const PairTable& Pairs() {
  static const std::unique_ptr<PairTable> table = BuildPairTable();
  return *table;
}

// The single bytes that are not ASCII: Windows gives each a character of its
// own (U+0080, private-use characters, the half-width katakana).
char32_t SingleByteToUnicode(unsigned char byte) {
  // The katakana keep their order: 0xB1 is 0x10 past 0xA1 and becomes U+FF71. The last three
  // bytes, 0xFD to 0xFF, become U+F8F1 to U+F8F3.
  if (byte < 0x80) return byte;
  if (byte == 0x80) return 0x80;
  if (byte == 0xA0) return 0xF8F0;
  if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61 + (byte - 0xA1);
  if (byte >= 0xFD) return 0xF8F1 + (byte - 0xFD);
  return kUnassigned;  // a lead byte standing alone
}

// Forms above 0xFF are two bytes, high byte first: 0x8145 appends 0x81 0x45, while 0x41 appends
// one byte.
void AppendForm(std::uint16_t form, std::string& out) {
  if (form > 0xFF) out += static_cast<char>(form >> 8);
  out += static_cast<char>(form & 0xFF);
}

// Characters code page 932 lacks that Windows writes as a look-alike (its
// "best fit"), as WideCharToMultiByte(932) answers them.
struct BestFit {
  char16_t unicode;
  std::uint16_t form;
};
constexpr BestFit kBestFits[] = {
    {0x00A1, 0x21}, {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00A5, 0x5C}, {0x00A6, 0x7C},
    {0x00A9, 0x63}, {0x00AA, 0x61}, {0x00AB, 0x81E1}, {0x00AC, 0x81CA}, {0x00AD, 0x2D},
    {0x00AE, 0x52}, {0x00AF, 0x8150}, {0x00B2, 0x32}, {0x00B3, 0x33}, {0x00B5, 0x83CA},
    {0x00B7, 0x8145}, {0x00B8, 0x8143}, {0x00B9, 0x31}, {0x00BA, 0x6F}, {0x00BB, 0x81E2},
    {0x00C0, 0x41}, {0x00C1, 0x41}, {0x00C2, 0x41}, {0x00C3, 0x41}, {0x00C4, 0x41},
    {0x00C5, 0x41}, {0x00C6, 0x41}, {0x00C7, 0x43}, {0x00C8, 0x45}, {0x00C9, 0x45},
    {0x00CA, 0x45}, {0x00CB, 0x45}, {0x00CC, 0x49}, {0x00CD, 0x49}, {0x00CE, 0x49},
    {0x00CF, 0x49}, {0x00D0, 0x44}, {0x00D1, 0x4E}, {0x00D2, 0x4F}, {0x00D3, 0x4F},
    {0x00D4, 0x4F}, {0x00D5, 0x4F}, {0x00D6, 0x4F}, {0x00D8, 0x4F}, {0x00D9, 0x55},
    {0x00DA, 0x55}, {0x00DB, 0x55}, {0x00DC, 0x55}, {0x00DD, 0x59}, {0x00DE, 0x54},
    {0x00DF, 0x73}, {0x00E0, 0x61}, {0x00E1, 0x61}, {0x00E2, 0x61}, {0x00E3, 0x61},
    {0x00E4, 0x61}, {0x00E5, 0x61}, {0x00E6, 0x61}, {0x00E7, 0x63}, {0x00E8, 0x65},
    {0x00E9, 0x65}, {0x00EA, 0x65}, {0x00EB, 0x65}, {0x00EC, 0x69}, {0x00ED, 0x69},
    {0x00EE, 0x69}, {0x00EF, 0x69}, {0x00F0, 0x64}, {0x00F1, 0x6E}, {0x00F2, 0x6F},
    {0x00F3, 0x6F}, {0x00F4, 0x6F}, {0x00F5, 0x6F}, {0x00F6, 0x6F}, {0x00F8, 0x6F},
    {0x00F9, 0x75}, {0x00FA, 0x75}, {0x00FB, 0x75}, {0x00FC, 0x75}, {0x00FD, 0x79},
    {0x00FE, 0x74}, {0x00FF, 0x79}, {0x3094, 0x8394}};

// Unicode (the Basic Multilingual Plane; code page 932 has nothing above it)
// to the code page 932 forms Windows writes; 0 where there is none.
std::unique_ptr<std::vector<std::uint16_t>> BuildReverseTable() {
  // Zero marks a character without a form. U+0000 keeps that mark too, but AppendFromUnicode
  // answers ASCII before it looks here.
  auto reverse = std::make_unique<std::vector<std::uint16_t>>(0x10000, 0);
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    // SingleByteToUnicode gives U+30FB for a lone lead byte, so without this check a lead byte
    // would be entered as the form of that character.
    if (IsLeadByte(static_cast<unsigned char>(byte))) continue;
    (*reverse)[SingleByteToUnicode(static_cast<unsigned char>(byte))] =
        static_cast<std::uint16_t>(byte);
  }
  const PairTable& pairs = Pairs();
  for (std::size_t row = 0; row < kLeadBytes; ++row) {
    for (unsigned trail = 1; trail <= 0xFF; ++trail) {
      const char32_t unicode = pairs.unicode[row][trail];
      // Several pairs may write the same slot; the order does not matter, because pairs with the
      // same character carry the same canonical form.
      if (unicode < 0x10000) (*reverse)[unicode] = pairs.canonical[row][trail];
    }
  }
  for (const BestFit& fit : kBestFits) {
    // A look-alike only fills an empty slot, so a form found by the loops above is kept. This step
    // must therefore come last.
    if ((*reverse)[fit.unicode] == 0) (*reverse)[fit.unicode] = fit.form;
  }
  return reverse;
}

const std::vector<std::uint16_t>& Reverse() {
  static const std::unique_ptr<std::vector<std::uint16_t>> table = BuildReverseTable();
  return *table;
}

}  // namespace

// `character` must hold one character as CharacterLength measures it: not empty, and two bytes
// only when the first is a lead byte.
char32_t ToUnicode(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return SingleByteToUnicode(first);
  return Pairs().unicode[LeadIndex(first)][static_cast<unsigned char>(character[1])];
}

void AppendCanonical(std::string_view character, std::string& out) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    if (IsLeadByte(first)) {
      out += kUnassignedForm;
    } else {
      out += character[0];
    }
    return;
  }
  AppendForm(Pairs().canonical[LeadIndex(first)][static_cast<unsigned char>(character[1])], out);
}

std::string Canonical(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Steps by whole characters, so a trail byte is never mistaken for the start of one. The result
  // can outgrow the input: a lone lead byte at the end becomes two bytes.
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
  const std::uint16_t form = character < 0x10000 ? Reverse()[character] : 0;
  if (form == 0) {
    out += '?';
    return false;
  }
  AppendForm(form, out);
  // A look-alike does not convert back: U+00C0 is written as 0x41, which reads as U+0041, so the
  // answer is false although a form was appended.
  for (const BestFit& fit : kBestFits) {
    if (fit.unicode == character) return false;
  }
  return true;
}

}  // namespace ini::code_page
