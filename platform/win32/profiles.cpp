// Win32Platform: the profile functions, over Windows' own in their wide
// forms with code page 932 names and values. A null file means the system
// profile (WIN.INI); a null section or entry asks for the list of sections
// or entries, as the functions themselves do. A result too long for the
// buffer is cut as Windows cuts it, though never inside a double-byte
// character.
#include <cstring>
#include <string>

#include "cp932/cp932.h"
#include "platform/win32/cp932_text.h"
#include "platform/win32/native_platform.h"

namespace {
using win32::WideText;

// The longest result read whole; a profile value is far shorter.
constexpr DWORD kMaxWideResult = 1u << 20;

// The whole result of GetPrivateProfileStringW or GetProfileStringW: the
// buffer grows until the answer is no longer cut.
std::wstring ReadWhole(const WideText& section, const WideText& entry, const WideText& defaultText,
                       const WideText* file) {
  std::wstring wide(256, L'\0');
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
    return cp932::CopyWholeCharacters(result, buffer, size);
  }
  // A list is names each ended by NUL, and one more NUL at the end.
  if (room < 2) {
    buffer[0] = '\0';
    return 0;
  }
  const std::size_t count =
      result.size() + 1 <= room ? result.size() : cp932::WholeCharactersIn(result, room - 2);
  std::memcpy(buffer, result.data(), count);
  buffer[count] = '\0';
  if (count + 1 < room) buffer[count + 1] = '\0';
  return static_cast<int>(count);
}

int GetStringFrom(const char* section, const char* entry, const char* defaultText, char* buffer,
                  int size, const WideText* file) {
  const std::wstring wide =
      ReadWhole(WideText(section), WideText(entry), WideText(defaultText), file);
  const bool isList = section == nullptr || entry == nullptr;
  return CopyResult(win32::FromWide(wide), isList, buffer, size);
}

int GetString(const char* section, const char* entry, const char* defaultText, char* buffer,
              int size, const char* file) {
  if (file == nullptr) return GetStringFrom(section, entry, defaultText, buffer, size, nullptr);
  const WideText wideFile(file);
  return GetStringFrom(section, entry, defaultText, buffer, size, &wideFile);
}

std::uint32_t GetInt(const char* section, const char* entry, int defaultValue, const char* file) {
  const WideText wideSection(section);
  const WideText wideEntry(entry);
  if (file == nullptr) return GetProfileIntW(wideSection.get(), wideEntry.get(), defaultValue);
  const WideText wideFile(file);
  return GetPrivateProfileIntW(wideSection.get(), wideEntry.get(), defaultValue, wideFile.get());
}

// A null `value` deletes the entry; a null `entry` the whole section.
int WriteString(const char* section, const char* entry, const char* value, const char* file) {
  const WideText wideSection(section);
  const WideText wideEntry(entry);
  const WideText wideValue(value);
  if (file == nullptr) {
    return WriteProfileStringW(wideSection.get(), wideEntry.get(), wideValue.get());
  }
  const WideText wideFile(file);
  return WritePrivateProfileStringW(wideSection.get(), wideEntry.get(), wideValue.get(),
                                    wideFile.get());
}

}  // namespace

int Win32Platform::GetPrivateProfileString(const char* section, const char* entry,
                                           const char* defaultText, char* buffer, int size,
                                           const char* file) {
  // Without a file name the functions read the system profile.
  return GetString(section, entry, defaultText, buffer, size, file);
}

std::uint32_t Win32Platform::GetPrivateProfileInt(const char* section, const char* entry,
                                                  int defaultValue, const char* file) {
  return GetInt(section, entry, defaultValue, file);
}

int Win32Platform::WritePrivateProfileString(const char* section, const char* entry,
                                             const char* value, const char* file) {
  return WriteString(section, entry, value, file);
}

int Win32Platform::GetProfileString(const char* section, const char* entry, const char* defaultText,
                                    char* buffer, int size) {
  return GetString(section, entry, defaultText, buffer, size, nullptr);
}

std::uint32_t Win32Platform::GetProfileInt(const char* section, const char* entry,
                                           int defaultValue) {
  return GetInt(section, entry, defaultValue, nullptr);
}

int Win32Platform::WriteProfileString(const char* section, const char* entry, const char* value) {
  return WriteString(section, entry, value, nullptr);
}
