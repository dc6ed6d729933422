/*
 * Reads and writes profile entries for callers that hold code page 932 text, through the wide
 * Windows functions. A string read widens its arguments, fetches the result in full, narrows it
 * and only then cuts it to the caller's buffer, so the cut is measured in bytes of the narrow
 * text. Number reads and writes just widen their arguments and hand on the system's answer.
 * Throughout, a null file selects the functions that work on WIN.INI.
 */
#include "platform/win32/wide_profile.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/code_page_932.h"
#include "platform/win32/windows_api.h"

namespace wide_profile {
namespace {
// The longest result read whole; a profile value is far shorter.
constexpr DWORD kMaxWideResult = 1u << 20;

// A code page 932 argument in UTF-16, keeping null as null.
class WideArgument {
 public:
  explicit WideArgument(const char* text) {
    if (text != nullptr) wide_ = cp932::ToWide(text);
  }
  const wchar_t* get() const { return wide_ ? wide_->c_str() : nullptr; }

 private:
  // Empty for a null argument only: "" is held as an empty string, so get() still answers a
  // pointer. The difference matters because a null section or entry asks for a list.
  std::optional<std::wstring> wide_;
};

// The whole result of GetPrivateProfileStringW or GetProfileStringW: the
// buffer grows until the answer is no longer cut.
std::wstring ReadWhole(const WideArgument& section, const WideArgument& entry,
                       const WideArgument& defaultText, const WideArgument* file) {
  std::wstring wide(256, L'\0');
  // With 256 units a cut value answers 255 and a cut list 254, and neither passes the test, so 512
  // is tried next. An answer of 253 is taken as whole. At the size limit the result is taken even
  // if cut, which ends the loop.
  for (;;) {
    const auto size = static_cast<DWORD>(wide.size());
    const DWORD length =
        file != nullptr
            ? GetPrivateProfileStringW(section.get(), entry.get(), defaultText.get(), wide.data(),
                                       size, file->get())
            : GetProfileStringW(section.get(), entry.get(), defaultText.get(), wide.data(), size);
    // A cut value answers size - 1, a cut list size - 2.
    if (length + 2 < size || size >= kMaxWideResult) {
      wide.resize(length);
      return wide;
    }
    wide.resize(wide.size() * 2);
  }
}

int CopyResult(const std::string& result, bool isList, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const auto room = static_cast<std::size_t>(size);
  if (!isList) {
    // One byte is kept back for the closing NUL, which the returned count leaves out.
    const std::size_t count = cp932::CharacterBoundary(result, room - 1);
    std::memcpy(buffer, result.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
  }
  // A list is names each ended by NUL, and one more NUL at the end.
  if (room < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // A list of 6 bytes fits whole into 7, with just the final NUL added. For a buffer of 6 the cut
  // is asked for at 4 bytes, which leaves room for two NULs.
  const std::size_t count =
      result.size() + 1 <= room ? result.size() : cp932::CharacterBoundary(result, room - 2);
  std::memcpy(buffer, result.data(), count);
  buffer[count] = '\0';
  if (count + 1 < room) buffer[count + 1] = '\0';
  return static_cast<int>(count);
}

int GetStringFrom(const char* section, const char* entry, const char* defaultText, char* buffer,
                  int size, const WideArgument* file) {
  const std::wstring wide =
      ReadWhole(WideArgument(section), WideArgument(entry), WideArgument(defaultText), file);
  // Either null makes the result a list, which needs the double NUL at its end.
  const bool isList = section == nullptr || entry == nullptr;
  return CopyResult(cp932::FromWide(wide), isList, buffer, size);
}
}  // namespace

int GetString(const char* section, const char* entry, const char* defaultText, char* buffer,
              int size, const char* file) {
  // The null is passed on as a null pointer, not as a WideArgument holding null, because ReadWhole
  // picks the function by the pointer.
  if (file == nullptr) return GetStringFrom(section, entry, defaultText, buffer, size, nullptr);
  const WideArgument wideFile(file);
  return GetStringFrom(section, entry, defaultText, buffer, size, &wideFile);
}

std::uint32_t GetInt(const char* section, const char* entry, int defaultValue,
                     const char* file) {
  const WideArgument wideSection(section);
  const WideArgument wideEntry(entry);
  // The answer is unsigned, so a default of -1 comes back as 4294967295.
  if (file == nullptr) return GetProfileIntW(wideSection.get(), wideEntry.get(), defaultValue);
  const WideArgument wideFile(file);
  return GetPrivateProfileIntW(wideSection.get(), wideEntry.get(), defaultValue, wideFile.get());
}

int WriteString(const char* section, const char* entry, const char* value, const char* file) {
  const WideArgument wideSection(section);
  const WideArgument wideEntry(entry);
  // A null value stays null here, which makes Windows delete the entry; an empty text is written
  // as an empty value.
  const WideArgument wideValue(value);
  if (file == nullptr) {
    return WriteProfileStringW(wideSection.get(), wideEntry.get(), wideValue.get());
  }
  const WideArgument wideFile(file);
  return WritePrivateProfileStringW(wideSection.get(), wideEntry.get(), wideValue.get(),
                                    wideFile.get());
}

}  // namespace wide_profile
