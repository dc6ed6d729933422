// PosixPlatform: the profile functions, over the INI reader and writer.
#include "ini/profile.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/paths/dos_path.h"

namespace {
// The name of the program's folder in the user's configuration folder, which
// stands for the Windows directory (ini::ProfileFolder).
constexpr const char* kProfileFolderName = "nvkeyctl";
}  // namespace

// A name without any folder is looked for where Windows looks for it, in
// the folder that stands for the Windows directory; any other name is taken
// as it stands, a relative one from the working directory. Names are found
// as a Windows file system finds them, whatever the case of their letters.
std::optional<std::string> PosixPlatform::ProfilePath(const char* dosPath) {
  if (dosPath == nullptr) return std::nullopt;
  std::optional<std::string> path = posix::NativePath(dosPath, codeset_);
  if (!path || path->empty()) return path;
  if (posix::DosToPosixSeparators(dosPath).find('/') != std::string::npos) {
    return posix::WithNamesAsFound(*path);
  }
  const std::string folder = ini::ProfileFolder(kProfileFolderName);
  if (folder.empty()) return std::nullopt;
  return posix::WithNamesAsFound(folder + "/" + *path);
}

// A path that names nothing here (a drive letter) is handed to the INI
// reader as an empty path, which reads as Windows reads a path that is not
// found: the default (its quotes kept). Writes to it fail.
int PosixPlatform::GetPrivateProfileString(const char* section, const char* entry,
                                           const char* defaultText, char* buffer, int size,
                                           const char* file) {
  return ini::GetString(section, entry, defaultText, buffer, size,
                        ProfilePath(file).value_or(std::string()));
}

std::uint32_t PosixPlatform::GetPrivateProfileInt(const char* section, const char* entry,
                                                  int defaultValue, const char* file) {
  return ini::GetInt(section, entry, defaultValue, ProfilePath(file).value_or(std::string()));
}

int PosixPlatform::WritePrivateProfileString(const char* section, const char* entry,
                                             const char* value, const char* file) {
  const std::optional<std::string> path = ProfilePath(file);
  if (!path || path->empty()) return 0;
  return ini::WriteString(section, entry, value, *path, ini::ProfileFolder(kProfileFolderName));
}

int PosixPlatform::GetProfileString(const char* section, const char* entry, const char* defaultText,
                                    char* buffer, int size) {
  return ini::GetString(section, entry, defaultText, buffer, size,
                        ini::SystemProfilePath(kProfileFolderName));
}

std::uint32_t PosixPlatform::GetProfileInt(const char* section, const char* entry,
                                           int defaultValue) {
  return ini::GetInt(section, entry, defaultValue, ini::SystemProfilePath(kProfileFolderName));
}

int PosixPlatform::WriteProfileString(const char* section, const char* entry, const char* value) {
  return ini::WriteString(section, entry, value, ini::SystemProfilePath(kProfileFolderName),
                          ini::ProfileFolder(kProfileFolderName));
}
