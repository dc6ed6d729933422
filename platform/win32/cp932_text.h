// Conversions between code page 932, the program's own texts, and the UTF-16
// and UTF-8 of the system. Code page 932 is always named, never the system's
// ANSI code page, so that the program behaves the same on a Windows whose own
// code page is another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

constexpr unsigned kCodePage = 932;

// True when `byte` begins a double-byte character of code page 932, as
// Windows answers it (its answer is that of cp932::IsLeadByte).
bool IsLeadByte(unsigned char byte);

// Code page 932 bytes as UTF-16.
std::wstring ToWide(std::string_view text);

// UTF-16 as code page 932, a character that 932 lacks replaced as the
// system's own narrow functions replace it. For texts read from the system
// (profile values), which the narrow functions would have handed over so.
std::string FromWide(std::wstring_view text);

// UTF-16 as code page 932 only when every character is held exactly: it
// converts without a best-fit substitute or a default character and back to
// itself (U+00A5 is refused, not made a backslash). nullopt otherwise.
std::optional<std::string> FromWideExactly(std::wstring_view text);

// Code page 932 bytes as UTF-8; each byte that does not begin a character
// that decodes becomes U+FFFD.
std::string ToUtf8(std::string_view text);

// UTF-8 and UTF-16, for the environment and file names of the automation
// layer. Invalid input becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// A code page 932 argument in UTF-16 for a wide function, keeping null as
// null.
class WideText {
 public:
  explicit WideText(const char* text) {
    if (text != nullptr) wide_ = ToWide(text);
  }
  const wchar_t* get() const { return wide_ ? wide_->c_str() : nullptr; }

 private:
  std::optional<std::wstring> wide_;
};

}  // namespace win32
