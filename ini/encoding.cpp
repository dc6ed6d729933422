#include "ini/encoding.h"

#include "cp932/unicode.h"
#include "ini/code_page.h"

namespace ini {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

unsigned char Byte(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// One character of UTF-8 from `text[at]`, advancing `at`; kInvalid where the
// bytes are no character. The bytes taken are those Windows' decoder takes
// (checked under Wine): it reads the lead byte's count of following bytes,
// stops at the first that does not fit and takes the bytes before it, save
// that a byte that makes the value too large is left for the next
// character; a sequence cut off by the end of the text takes the rest of it.
char32_t NextUtf8Character(std::string_view text, std::size_t& at) {
  const unsigned char first = Byte(text, at++);
  if (first < 0x80) return first;
  const std::size_t following = first >= 0xF5   ? 0
                                : first >= 0xF0 ? 3
                                : first >= 0xE0 ? 2
                                : first >= 0xC2 ? 1
                                                : 0;
  if (following == 0) return kInvalid;
  const std::size_t end = at + following;
  if (end > text.size()) {
    at = text.size();
    return kInvalid;
  }
  static constexpr unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = first & kLeadMask[following];
  const auto next = [&](std::size_t fromEnd, char32_t& bits) {
    bits = Byte(text, end - fromEnd) ^ 0x80u;
    return bits < 0x40;
  };
  char32_t bits = 0;
  if (following == 3) {
    if (!next(3, bits)) return kInvalid;
    value = value << 6 | bits;
    ++at;
    if (value < 0x10) return kInvalid;  // overlong
  }
  if (following >= 2) {
    if (!next(2, bits)) return kInvalid;
    value = value << 6 | bits;
    if (value >= 0x110000 >> 6) return kInvalid;  // above U+10FFFF: the byte stays
    ++at;
    if (value < 0x20) return kInvalid;                                  // overlong
    if (value >= 0xD800 >> 6 && value <= 0xDFFF >> 6) return kInvalid;  // a surrogate
  }
  if (!next(1, bits)) return kInvalid;
  value = value << 6 | bits;
  ++at;
  return value < 0x80 ? kInvalid : value;
}

}  // namespace

bool StartsWithByteOrderMark(std::string_view bytes) {
  return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark ||
         bytes.substr(0, 2) == kUtf16LittleEndianMark || bytes.substr(0, 2) == kUtf16BigEndianMark;
}

ProfileText::ProfileText(std::string_view file) : file_(file) {
  if (file.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    encoding_ = FileEncoding::kUtf8;
    bodyStart_ = kUtf8Mark.size();
  } else if (file.substr(0, 2) == kUtf16LittleEndianMark) {
    encoding_ = FileEncoding::kUtf16LittleEndian;
    bodyStart_ = 2;
  } else if (file.substr(0, 2) == kUtf16BigEndianMark) {
    encoding_ = FileEncoding::kUtf16BigEndian;
    bodyStart_ = 2;
  }
  body_ = file.substr(bodyStart_);
  switch (encoding_) {
    case FileEncoding::kCodePage932:
      return;
    case FileEncoding::kUtf8:
      DecodeUtf8();
      break;
    case FileEncoding::kUtf16LittleEndian:
      DecodeUtf16(false);
      break;
    case FileEncoding::kUtf16BigEndian:
      DecodeUtf16(true);
      break;
  }
}

void ProfileText::Append(char32_t character, std::size_t fileOffset) {
  const std::size_t before = decoded_.size();
  if (!code_page::AppendFromUnicode(character, decoded_)) inexact_.push_back(before);
  origin_.insert(origin_.end(), decoded_.size() - before, fileOffset);
}

// A byte sequence that is no character becomes U+FFFD; characters above
// U+FFFF become two '?', one per UTF-16 half.
void ProfileText::DecodeUtf8() {
  decoded_.reserve(body_.size());
  origin_.reserve(body_.size() + 1);
  std::size_t at = 0;
  while (at < body_.size()) {
    const std::size_t start = at;
    const char32_t character = NextUtf8Character(body_, at);
    if (character == kInvalid) {
      Append(kReplacement, bodyStart_ + start);
    } else if (character > 0xFFFF) {
      Append(U'?', bodyStart_ + start);
      Append(U'?', bodyStart_ + start);
    } else {
      Append(character, bodyStart_ + start);
    }
  }
  origin_.push_back(file_.size());
}

// Unit by unit: a surrogate half has no code page 932 form and becomes '?'.
// A last odd byte is no character; added text goes before it.
void ProfileText::DecodeUtf16(bool bigEndian) {
  const std::size_t units = body_.size() / 2;
  decoded_.reserve(units);
  origin_.reserve(units + 1);
  for (std::size_t unit = 0; unit < units; ++unit) {
    const unsigned char a = Byte(body_, 2 * unit);
    const unsigned char b = Byte(body_, 2 * unit + 1);
    const auto character = static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    Append(character, bodyStart_ + 2 * unit);
  }
  origin_.push_back(bodyStart_ + 2 * units);
}

std::size_t ProfileText::FileOffset(std::size_t textOffset) const {
  if (encoding_ == FileEncoding::kCodePage932) return bodyStart_ + textOffset;
  return origin_[textOffset];
}

std::string ProfileText::Encode(std::string_view text) const {
  if (encoding_ == FileEncoding::kCodePage932) return std::string(text);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = code_page::CharacterLength(text, at);
    const char32_t character = code_page::ToUnicode(text.substr(at, length));
    at += length;
    if (encoding_ == FileEncoding::kUtf8) {
      cp932::AppendUtf8(character, out);
    } else {
      const auto high = static_cast<char>(character >> 8 & 0xFF);
      const auto low = static_cast<char>(character & 0xFF);
      out += encoding_ == FileEncoding::kUtf16BigEndian ? high : low;
      out += encoding_ == FileEncoding::kUtf16BigEndian ? low : high;
    }
  }
  return out;
}

}  // namespace ini
