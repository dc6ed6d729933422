// The command line at the POSIX edge: any arguments in any locale encoding
// become a code page 932 text or are refused, and any code page 932 bytes
// become UTF-8 for the transcript.
//
// Input: a byte choosing the locale's encoding, then the arguments, each
// ending at a NUL (as the arguments a program receives do).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/posix/command_line.h"
#include "platform/posix/cp932_text.h"

namespace {

// Encodings a locale may have, as nl_langinfo(CODESET) names them.
const char* const kCodesets[] = {"UTF-8",     "ANSI_X3.4-1968", "ISO-8859-1", "EUC-JP",
                                 "SHIFT_JIS", "CP932",          "GB18030",    "BIG5",
                                 "KOI8-R",    "ISO-8859-15",    "EUC-KR",     "no-such-codeset"};

// Well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t character = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      character = lead & 0x07;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      character = (character << 6) | (next & 0x3F);
    }
    if ((length == 3 && character < 0x800) || (length == 4 && character < 0x10000) ||
        (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string codeset = kCodesets[data[0] % (sizeof kCodesets / sizeof kCodesets[0])];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> arguments;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t nul = bytes.find('\0', at);
    const std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
    arguments.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }

  const std::string joined = posix::JoinArguments(arguments);
  const std::optional<std::string> text = posix::CommandLineText(arguments, codeset);
  if (posix::IsAscii(joined)) {
    // ASCII is the same in every encoding: held exactly when it fits.
    if (text.has_value() != (joined.size() <= posix::kMaxCommandLineBytes)) std::abort();
  }
  if (text) {
    if (text->size() > posix::kMaxCommandLineBytes) std::abort();
    // What is held is the arguments' own characters: it converts back to them.
    const std::optional<std::string> back = posix::Convert(*text, codeset.c_str(), posix::kCp932);
    if (!back || *back != joined) std::abort();
    // Held text is valid code page 932: the transcript shows it without a
    // replacement character, and for a UTF-8 locale as the arguments were.
    const std::string shown = posix::Cp932ToUtf8(*text);
    if (!IsUtf8(shown) || shown.find("\xEF\xBF\xBD") != std::string::npos) std::abort();
    if (codeset == "UTF-8" && shown != joined) std::abort();
  }
  // Whatever the bytes, the transcript gets well-formed UTF-8.
  if (!IsUtf8(posix::Cp932ToUtf8(bytes))) std::abort();
  return 0;
}
