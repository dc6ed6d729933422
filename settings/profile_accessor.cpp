#include "settings/profile_accessor.h"

#include "memory/exceptions.h"
#include "platform/platform.h"

std::int16_t ProfileAccessor::Initialize() { return 1; }

void ProfileAccessor::Reset() { fileName.Empty(); }

// An empty `fileName` is allowed only for the system profile, where it is not used.
bool ProfileAccessor::Usable(const Text& section, const Text& entry) const {
  return (useSystemProfile != 0 || !fileName.IsEmpty()) && !section.IsEmpty() && !entry.IsEmpty();
}

std::int16_t ProfileAccessor::ReadString(const Text& section, const Text& entry,
                                         const Text& defaultText, Text& value) {
  // Emptied before the guards, so every return of 0 leaves it empty. For the same reason `value`
  // must not be the object passed as `defaultText`.
  value.Empty();
  if (!Usable(section, entry)) return 0;
  Text read;
  try {
    // A negative `bufferSize` counts as 0. The size includes the NUL, so the usual 256 leaves room
    // for 255 bytes of text.
    const std::int16_t size = bufferSize > 0 ? bufferSize : 0;
    char* buffer = read.GetBuffer(size);
    Platform& platform = CurrentPlatform();
    const int n = useSystemProfile != 0
                      ? platform.GetProfileString(section.GetString(), entry.GetString(),
                                                  defaultText.GetString(), buffer, size)
                      : platform.GetPrivateProfileString(section.GetString(), entry.GetString(),
                                                         defaultText.GetString(), buffer, size,
                                                         fileName.GetString());
    // Releasing comes before the result is looked at, so `read` is an ordinary text again on
    // either path.
    read.ReleaseBuffer();
    if (n <= 0) return 0;
    value = read;
    return 1;
  } catch (CException&) {
    value.Empty();
    read.Empty();
    throw;
  }
}

std::int16_t ProfileAccessor::ReadInt(const Text& section, const Text& entry,
                                      std::int16_t defaultValue) {
  if (!Usable(section, entry)) return 0;
  Platform& platform = CurrentPlatform();
  // The result is 16-bit, as the profile functions' integer always was.
  const std::uint32_t read =
      useSystemProfile != 0
          ? platform.GetProfileInt(section.GetString(), entry.GetString(), defaultValue)
          : platform.GetPrivateProfileInt(section.GetString(), entry.GetString(), defaultValue,
                                          fileName.GetString());
  // Only the low 16 bits survive, read as signed: 65535 comes back as -1 and 65536 as 0.
  return static_cast<std::int16_t>(read & 0xFFFFU);
}

std::int16_t ProfileAccessor::WriteString(const Text& section, const Text& entry,
                                          const Text& value) {
  if (!Usable(section, entry)) return 0;
  Platform& platform = CurrentPlatform();
  const int written =
      useSystemProfile != 0
          ? platform.WriteProfileString(section.GetString(), entry.GetString(), value.GetString())
          : platform.WritePrivateProfileString(section.GetString(), entry.GetString(),
                                               value.GetString(), fileName.GetString());
  return written != 0 ? 1 : 0;
}

// The null value is what deletes. Usable has already refused an empty section or entry, so the
// call names one entry.
std::int16_t ProfileAccessor::DeleteEntry(const Text& section, const Text& entry) {
  if (!Usable(section, entry)) return 0;
  Platform& platform = CurrentPlatform();
  const int deleted =
      useSystemProfile != 0
          ? platform.WriteProfileString(section.GetString(), entry.GetString(), nullptr)
          : platform.WritePrivateProfileString(section.GetString(), entry.GetString(), nullptr,
                                               fileName.GetString());
  return deleted != 0 ? 1 : 0;
}
