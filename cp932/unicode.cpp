/*
 * Converts code page 932 bytes to Unicode, by arithmetic for single bytes and by table for pairs,
 * and converts back through a reverse array filled by running those same forward conversions over
 * the whole code page. CanonicalPair settles which form wins when several pairs share a character,
 * so the reverse array and direct callers agree. FromUnicode tries ASCII, then the reverse array,
 * then, if asked, the sorted look-alike list.
 */
#include "cp932/unicode.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "cp932/cp932.h"
#include "cp932/unicode_table.h"

namespace cp932 {
namespace {

// Closes the gap between the two lead-byte ranges: 0x9F gives row 30, 0xE0 gives 31 and 0xFC gives
// 59, the last of the 60 rows. Other bytes could index outside the table, so PairToUnicode checks
// IsLeadByte first.
std::size_t LeadIndex(unsigned char lead) {
  return lead <= 0x9F ? static_cast<std::size_t>(lead - 0x81)
                      : static_cast<std::size_t>(lead - 0xE0 + 31);
}

// Characters code page 932 lacks that Windows writes as a look-alike, as
// WideCharToMultiByte(932) answers them, by character.
struct BestFit {
  // Entries stay in increasing order of this field, since FromUnicode finds them by binary search.
  char16_t unicode;
  Form form;
};
// clang-format off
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
// clang-format on

// The Basic Multilingual Plane back to canonical forms; 0 where a character
// has none. Built on first use: 128 KB that an ASCII-only program never needs.
constexpr std::size_t kCharacters = 0x10000;

std::unique_ptr<Form[]> BuildReverseTable() {
  auto reverse = std::make_unique<Form[]>(kCharacters);
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    if (IsLeadByte(static_cast<unsigned char>(byte))) continue;
    reverse[ByteToUnicode(static_cast<unsigned char>(byte))] = static_cast<Form>(byte);
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = table::kFirstTrail; trail <= table::kLastTrail; ++trail) {
      const auto leadByte = static_cast<unsigned char>(lead);
      const auto trailByte = static_cast<unsigned char>(trail);
      // Pairs that share a character store the same canonical form, so their order does not
      // matter; each unassigned pair stores 0x8145 in the slot of U+30FB.
      reverse[PairToUnicode(leadByte, trailByte)] = CanonicalPair(leadByte, trailByte);
    }
  }
  return reverse;
}

// The static is initialised once, even when several threads call at the same time.
const Form* Reverse() {
  static const std::unique_ptr<Form[]> table = BuildReverseTable();
  return table.get();
}

}  // namespace

char16_t ByteToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte == 0x80) return 0x80;
  if (byte == 0xA0) return 0xF8F0;
  if (byte >= 0xA1 && byte <= 0xDF) return static_cast<char16_t>(0xFF61 + (byte - 0xA1));
  if (byte >= 0xFD) return static_cast<char16_t>(0xF8F1 + (byte - 0xFD));
  return kDefaultCharacter;  // a lead byte standing alone
}

char16_t PairToUnicode(unsigned char lead, unsigned char trail) {
  if (!IsLeadByte(lead) || trail < table::kFirstTrail || trail > table::kLastTrail) {
    return kDefaultCharacter;
  }
  return table::kPairToUnicode[LeadIndex(lead)][trail - table::kFirstTrail];
}

// `character` must not be empty. A lone lead byte gives kDefaultCharacter, and bytes after the
// second are ignored.
char16_t ToUnicode(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return ByteToUnicode(first);
  return PairToUnicode(first, static_cast<unsigned char>(character[1]));
}

Form CanonicalPair(unsigned char lead, unsigned char trail) {
  if (PairToUnicode(lead, trail) == kDefaultCharacter) return kDefaultCharacterForm;
  const auto pair = static_cast<Form>(lead << 8 | trail);
  const table::PreferredForm* begin = table::kPreferredForms;
  const table::PreferredForm* end = begin + table::kPreferredFormCount;
  // The list holds only the exceptions, so a pair missing from it is its own canonical form.
  const table::PreferredForm* found = std::lower_bound(
      begin, end, pair,
      [](const table::PreferredForm& preferred, Form value) { return preferred.pair < value; });
  return found != end && found->pair == pair ? found->form : pair;
}

Form FromUnicode(char32_t character, Substitutes substitutes) {
  // Answered before the table, where 0 means no form: U+0000 thus gives form 0.
  if (character < 0x80) return static_cast<Form>(character);
  if (character >= kCharacters) return kNoForm;
  if (const Form own = Reverse()[character]; own != 0) return own;
  if (substitutes == Substitutes::kNone) return kNoForm;
  // The search stops at the first entry not below the character, so equality must still be tested:
  // U+00A4 stops at U+00A5 and gives kNoForm.
  const auto fit =
      std::lower_bound(std::begin(kBestFits), std::end(kBestFits), character,
                       [](const BestFit& entry, char32_t value) { return entry.unicode < value; });
  return fit != std::end(kBestFits) && fit->unicode == character ? fit->form : kNoForm;
}

// 0x8145 goes out as 0x81, then 0x45. kNoForm is not caught here and would add two 0xFF bytes, so
// callers test for it first.
void AppendForm(Form form, std::string& out) {
  if (form > 0xFF) out += static_cast<char>(form >> 8);
  out += static_cast<char>(form & 0xFF);
}

}  // namespace cp932
