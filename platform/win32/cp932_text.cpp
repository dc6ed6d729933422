#include "platform/win32/cp932_text.h"

#include "platform/win32/windows_api.h"

namespace win32 {
namespace {
constexpr wchar_t kReplacement = 0xFFFD;

// Windows decodes the single bytes 0x80, 0xA0 and 0xFD to 0xFF to U+0080 and
// private-use characters, though code page 932 defines no character there.
// They count as undecodable, as every other decoder of 932 counts them.
bool IsUndefinedSingleByte(unsigned char byte) {
  return byte == 0x80 || byte == 0xA0 || byte >= 0xFD;
}

// Decodes one character of 1 or 2 bytes; false when it is not one.
bool DecodeCharacter(const char* bytes, int count, std::wstring& out) {
  wchar_t wide[2];
  const int length = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, count, wide, 2);
  if (length <= 0) return false;
  out.append(wide, static_cast<std::size_t>(length));
  return true;
}

std::string Narrow(std::wstring_view text, UINT codePage, DWORD flags, const char* defaultChar,
                   BOOL* usedDefault) {
  if (text.empty()) return {};
  const int wideLength = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(codePage, flags, text.data(), wideLength, nullptr, 0,
                                         defaultChar, usedDefault);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), wideLength, narrow.data(), length, defaultChar,
                      usedDefault);
  return narrow;
}

std::wstring Widen(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int narrowLength = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), narrowLength, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), narrowLength, wide.data(), length);
  return wide;
}
}  // namespace

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(kCodePage, byte) != FALSE; }

std::wstring ToWide(std::string_view text) { return Widen(text, kCodePage); }

std::string FromWide(std::wstring_view text) {
  return Narrow(text, kCodePage, 0, nullptr, nullptr);
}

std::optional<std::string> FromWideExactly(std::wstring_view text) {
  BOOL usedDefault = FALSE;
  std::string narrow = Narrow(text, kCodePage, WC_NO_BEST_FIT_CHARS, nullptr, &usedDefault);
  if (usedDefault != FALSE) return std::nullopt;
  if (narrow.empty() != text.empty()) return std::nullopt;
  if (ToWide(narrow) != text) return std::nullopt;
  return narrow;
}

std::string ToUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      wide += static_cast<wchar_t>(byte);
      ++i;
    } else if (IsLeadByte(byte)) {
      if (i + 1 < text.size() && DecodeCharacter(text.data() + i, 2, wide)) {
        i += 2;
      } else {
        // The byte after it is looked at again as a character of its own.
        wide += kReplacement;
        ++i;
      }
    } else {
      if (IsUndefinedSingleByte(byte) || !DecodeCharacter(text.data() + i, 1, wide)) {
        wide += kReplacement;
      }
      ++i;
    }
  }
  return WideToUtf8(wide);
}

std::wstring Utf8ToWide(std::string_view text) { return Widen(text, CP_UTF8); }

std::string WideToUtf8(std::wstring_view text) {
  return Narrow(text, CP_UTF8, 0, nullptr, nullptr);
}

}  // namespace win32
