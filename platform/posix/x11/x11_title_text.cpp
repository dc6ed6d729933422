#include "platform/posix/x11/x11_title_text.h"

#include <cstddef>
#include <cstdint>

#include "cp932/unicode.h"

namespace x11 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kControlSequenceIntroducer = 0x9B;

// The character sets a compound text title is read in; `other` stands for
// every set the program's titles cannot come from.
enum class CharacterSet {
  ascii,
  latin1RightHalf,
  jisRoman,     // JIS X 0201, left half: ASCII but for the yen sign and overline
  jisKatakana,  // JIS X 0201, right half
  jis0208,      // two bytes a character
  other,        // one byte a character
  otherDouble,  // two bytes a character
};

bool TwoBytes(CharacterSet set) {
  return set == CharacterSet::jis0208 || set == CharacterSet::otherDouble;
}

// A set of 94 or 96 characters, one byte each, by the final byte of its
// designation.
CharacterSet SingleByteSet(unsigned char final, bool ninetySix) {
  if (ninetySix) return final == 'A' ? CharacterSet::latin1RightHalf : CharacterSet::other;
  switch (final) {
    case 'B':
      return CharacterSet::ascii;
    case 'J':
      return CharacterSet::jisRoman;
    case 'I':
      return CharacterSet::jisKatakana;
    default:
      return CharacterSet::other;
  }
}

// One character of `set` from its bytes, each with the high bit cleared.
char32_t Character(CharacterSet set, unsigned first, unsigned second) {
  switch (set) {
    case CharacterSet::ascii:
      return first;
    case CharacterSet::latin1RightHalf:
      return first | 0x80;
    case CharacterSet::jisRoman:
      return first == 0x5C ? 0x00A5 : first == 0x7E ? 0x203E : first;
    case CharacterSet::jisKatakana:
      return first >= 0x21 && first <= 0x5F ? 0xFF61 + (first - 0x21) : kReplacement;
    case CharacterSet::jis0208: {
      // Row and cell to code page 932's lead and trail bytes (Shift JIS).
      const unsigned lead = ((first + 1) >> 1) + (first <= 0x5E ? 0x70 : 0xB0);
      const unsigned trail =
          (first & 1) != 0 ? second + (second >= 0x60 ? 0x20 : 0x1F) : second + 0x7E;
      const auto l = static_cast<unsigned char>(lead);
      const auto t = static_cast<unsigned char>(trail);
      const bool assigned = cp932::CanonicalPair(l, t) != cp932::kDefaultCharacterForm ||
                            ((lead << 8) | trail) == cp932::kDefaultCharacterForm;
      return assigned ? cp932::PairToUnicode(l, t) : kReplacement;
    }
    case CharacterSet::other:
    case CharacterSet::otherDouble:
      break;
  }
  return kReplacement;
}

class CompoundTextReader {
 public:
  explicit CompoundTextReader(std::string_view bytes) : bytes_(bytes) {}

  std::string Read() {
    while (at_ < bytes_.size()) {
      const auto byte = static_cast<unsigned char>(bytes_[at_]);
      if (byte == kEscape) {
        Escape();
      } else if (byte == kControlSequenceIntroducer) {
        ControlSequence();
      } else if (byte == '\t' || byte == '\n' || byte == ' ') {
        cp932::AppendUtf8(byte, out_);
        ++at_;
      } else if (byte >= 0x21 && byte <= 0x7E) {
        Graphic(left_, 0x00);
      } else if (byte >= 0xA0) {
        Graphic(right_, 0x80);
      } else {
        Put(kReplacement);  // a control character a title cannot hold
        ++at_;
      }
    }
    return out_;
  }

 private:
  void Put(char32_t character) { cp932::AppendUtf8(character, out_); }

  // A character of the set `set` invoked into the half that starts at `half`.
  void Graphic(CharacterSet set, unsigned half) {
    const unsigned first = static_cast<unsigned char>(bytes_[at_]) - half;
    if (!TwoBytes(set)) {
      // 0x20 and 0x7F of a half are no character of a set of 94.
      const bool ninetySix = set == CharacterSet::latin1RightHalf;
      Put(ninetySix || (first != 0x20 && first != 0x7F) ? Character(set, first, 0) : kReplacement);
      ++at_;
      return;
    }
    const unsigned second =
        at_ + 1 < bytes_.size() ? static_cast<unsigned char>(bytes_[at_ + 1]) - half : 0;
    if (first < 0x21 || first > 0x7E || second < 0x21 || second > 0x7E) {
      Put(kReplacement);
      ++at_;
      return;
    }
    Put(Character(set, first, second));
    at_ += 2;
  }

  // ESC, intermediate bytes (0x20-0x2F), a final byte (0x30-0x7E). Only
  // the escapes the form defines are read; any other breaks the form, and
  // reads as U+FFFD rather than as nothing, so that text that breaks it
  // never equals a title.
  void Escape() {
    const std::size_t start = at_;
    std::size_t end = at_ + 1;
    while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x2F) ++end;
    if (end >= bytes_.size() || bytes_[end] < 0x30 || bytes_[end] > 0x7E) {
      Put(kReplacement);
      at_ = end;
      return;
    }
    const std::string_view intermediates = bytes_.substr(at_ + 1, end - at_ - 1);
    const auto final = static_cast<unsigned char>(bytes_[end]);
    at_ = end + 1;
    if (intermediates == "(") {
      left_ = SingleByteSet(final, false);
    } else if (intermediates == ")") {
      right_ = SingleByteSet(final, false);
    } else if (intermediates == "-") {
      // A set of 96 goes to the right half only: there is no ESC , F.
      right_ = SingleByteSet(final, true);
    } else if (intermediates == "$(" || intermediates == "$)") {
      const CharacterSet set = final == 'B' ? CharacterSet::jis0208 : CharacterSet::otherDouble;
      (intermediates[1] == '(' ? left_ : right_) = set;
    } else if (intermediates == "%/" && final >= '0' && final <= '4') {
      ExtendedSegment();
    } else if (intermediates == "# " && final == '0' && start == 0) {
      // The version of the form, first in the text: version 1, whose
      // extensions a reader may ignore.
    } else {
      // An escape the form does not define; a version that forbids
      // ignoring its extensions, or one not at the start.
      Put(kReplacement);
    }
  }

  // After ESC % / F: two bytes of length (80-FF each, 7 bits of the
  // length each), the encoding's name and its text, in no set a title of
  // ours is in. One cut short breaks the form as much.
  void ExtendedSegment() {
    Put(kReplacement);
    if (at_ + 2 > bytes_.size()) {
      at_ = bytes_.size();
      return;
    }
    const auto high = static_cast<unsigned char>(bytes_[at_]);
    const auto low = static_cast<unsigned char>(bytes_[at_ + 1]);
    if (high < 0x80 || low < 0x80) return;  // no length: the bytes read as text
    const std::size_t length = (std::size_t{high & 0x7FU} << 7) | (low & 0x7FU);
    at_ = at_ + 2 + length < bytes_.size() ? at_ + 2 + length : bytes_.size();
  }

  // CSI, parameter bytes, intermediate bytes, a final byte: the form
  // defines only the direction of the text (CSI 1 ], CSI 2 ], CSI ]),
  // which changes none of its characters; any other sequence breaks it.
  void ControlSequence() {
    const std::size_t start = ++at_;
    while (at_ < bytes_.size() && bytes_[at_] >= 0x20 && bytes_[at_] <= 0x3F) ++at_;
    if (at_ >= bytes_.size() || bytes_[at_] < 0x40 || bytes_[at_] > 0x7E) {
      Put(kReplacement);
      return;
    }
    const std::string_view sequence = bytes_.substr(start, at_ + 1 - start);
    ++at_;
    if (sequence != "1]" && sequence != "2]" && sequence != "]") Put(kReplacement);
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  // At the start, and as the form has it: ASCII on the left, the right half
  // of Latin-1 on the right.
  CharacterSet left_ = CharacterSet::ascii;
  CharacterSet right_ = CharacterSet::latin1RightHalf;
  std::string out_;
};

}  // namespace

std::string TitleToUtf8(TitleEncoding encoding, std::string_view bytes) {
  switch (encoding) {
    case TitleEncoding::utf8:
      return std::string(bytes);
    case TitleEncoding::latin1: {
      std::string out;
      for (const char c : bytes) cp932::AppendUtf8(static_cast<unsigned char>(c), out);
      return out;
    }
    case TitleEncoding::compoundText:
      return CompoundTextReader(bytes).Read();
  }
  return {};
}

}  // namespace x11
