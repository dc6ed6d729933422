// The Windows side of the differential profile test: answers every query of a
// case table (read from standard input) through the system's own wide profile
// functions, converting names, values and answers from and to code page 932
// as the program's Windows build does. Built with MinGW-w64 and run under Wine.
//
//   probe.exe <folder> [--reads-only]
//   probe.exe --code-page
//
// `folder` is where the table's files are; with --reads-only every write is
// answered as skipped and changes nothing. --code-page writes the code page
// comparison of case_table.h instead.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "case_table.h"

namespace {

constexpr UINT kCodePage = 932;

std::wstring Widen(const std::string& bytes) {
  if (bytes.empty()) return {};
  int length =
      MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      length);
  return wide;
}

std::string Narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  int size = WideCharToMultiByte(kCodePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(kCodePage, 0, text, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// A text argument: null stays null; the wide copy lives as long as the holder.
struct WideArgument {
  explicit WideArgument(const std::optional<std::string>& bytes)
      : present(bytes.has_value()), wide(present ? Widen(*bytes) : std::wstring()) {}
  const wchar_t* get() const { return present ? wide.c_str() : nullptr; }
  bool present;
  std::wstring wide;
};

// The whole value as GetPrivateProfileStringW answers it: the buffer grows
// until the answer is no longer cut (a cut value answers size - 1).
std::wstring ReadWhole(const WideArgument& section, const WideArgument& entry,
                       const WideArgument& defaultText, const std::wstring& path) {
  std::wstring wide(256, L'\0');
  for (;;) {
    const auto size = static_cast<DWORD>(wide.size());
    const DWORD length = GetPrivateProfileStringW(section.get(), entry.get(), defaultText.get(),
                                                  wide.data(), size, path.c_str());
    if (length + 1 < size) {
      wide.resize(length);
      return wide;
    }
    wide.resize(wide.size() * 2);
  }
}

// The longest run of whole code page 932 characters within `limit` bytes.
std::size_t CharacterBoundary(const std::string& text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t step =
        IsDBCSLeadByteEx(kCodePage, static_cast<BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return end;
}

// The answer in code page 932 bytes, as the program's Windows build gives it:
// the whole value read in wide form and converted, then cut to the caller's
// buffer of `size` bytes between characters, with a NUL after it.
std::string Answer(const ini_cases::Case& query, const std::wstring& path, bool readsOnly) {
  WideArgument section(query.section);
  WideArgument entry(query.entry);
  WideArgument text(query.text);
  switch (query.op) {
    case ini_cases::Op::kString: {
      const auto size = static_cast<std::size_t>(query.number);
      if (size == 0) return ini_cases::StringAnswer(0, {}, false);
      const std::wstring wide = ReadWhole(section, entry, text, path);
      const std::string whole = Narrow(wide.data(), static_cast<int>(wide.size()));
      const std::size_t count = CharacterBoundary(whole, size - 1);
      return ini_cases::StringAnswer(static_cast<long long>(count), whole.substr(0, count), true);
    }
    case ini_cases::Op::kInt:
      return ini_cases::IntAnswer(GetPrivateProfileIntW(
          section.get(), entry.get(), static_cast<INT>(query.number), path.c_str()));
    case ini_cases::Op::kWrite:
    case ini_cases::Op::kRefuse:
      if (readsOnly) return ini_cases::kWriteSkipped;
      return ini_cases::WriteAnswer(
          WritePrivateProfileStringW(section.get(), entry.get(), text.get(), path.c_str()) != 0);
    default:
      break;
  }
  return "unknown";
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(kCodePage, byte) != FALSE; }

// The code page comparison (see case_table.h) through the system's conversions.
std::string CodePageLines() {
  std::string out;
  for (const std::string& text : ini_cases::CodePageTexts(IsLeadByte)) {
    const std::wstring wide = Widen(text);
    const std::string back = Narrow(wide.data(), static_cast<int>(wide.size()));
    out += ini_cases::CodePageLine(text, std::u16string(wide.begin(), wide.end()), back);
    out += '\n';
  }
  for (unsigned unit = 0x80; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const auto wide = static_cast<wchar_t>(unit);
    out += ini_cases::CodePageLine(static_cast<char16_t>(unit), Narrow(&wide, 1));
    out += '\n';
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: probe.exe <folder> [--reads-only]\n", stderr);
    return 2;
  }
  // Files without a byte-order mark are read and written in the ANSI code
  // page; the answers mean nothing unless that is code page 932.
  if (GetACP() != kCodePage) {
    std::fprintf(stderr, "the ANSI code page is %u, not %u: run in a Japanese locale\n", GetACP(),
                 kCodePage);
    return 2;
  }
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (std::wstring(argv[1]) == L"--code-page") {
    const std::string lines = CodePageLines();
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    return 0;
  }
  std::wstring folder = argv[1];
  bool readsOnly = argc > 2 && std::wstring(argv[2]) == L"--reads-only";

  std::string table((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::string error;
  const std::vector<ini_cases::Case> cases = ini_cases::ParseTable(table, error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::string out;
  for (const ini_cases::Case& query : cases) {
    if (!query.IsQuery()) continue;
    std::wstring path = folder + L'\\' + Widen(query.file);
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    out += Answer(query, path, readsOnly);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
