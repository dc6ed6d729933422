#include "platform/posix/paths/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "cp932/cp932.h"
#include "platform/posix/cp932_text.h"

namespace posix {
namespace {

// Copies `path`, replacing each single-byte `from` by `to`; answers false
// when a single-byte `refused` stands in it.
bool MapSeparators(std::string_view path, char from, char to, char refused, std::string& out) {
  // Copied whole, then changed in place: a path is walked on every start.
  out.assign(path);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < out.size()) {
      ++i;  // the trail byte stays as it is, whatever it is
    } else if (c == refused) {
      return false;
    } else if (c == from) {
      out[i] = to;
    }
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// The one entry of `folder` that differs from `name` only in the case of
// ASCII letters; empty when there is none or more than one.
std::string OnlyNameDifferingInCase(const std::string& folder, std::string_view name) {
  DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
  if (directory == nullptr) {
    // Memory that ran out is the run's failure, not a name that is missing.
    if (errno == ENOMEM) throw std::bad_alloc();
    return {};
  }
  std::string found;
  int matches = 0;
  while (const dirent* entry = readdir(directory)) {
    if (SameIgnoringAsciiCase(entry->d_name, name) && ++matches == 1) found = entry->d_name;
  }
  closedir(directory);
  return matches == 1 ? found : std::string();
}

}  // namespace

bool NamesDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && IsAsciiLetter(dosPath[0]) && dosPath[1] == ':';
}

std::string DosToPosixSeparators(std::string_view dosPath) {
  std::string out;
  MapSeparators(dosPath, '\\', '/', '\0', out);
  return out;
}

std::optional<std::string> PosixToDosSeparators(std::string_view posixPath) {
  std::string out;
  if (!MapSeparators(posixPath, '/', '\\', '\\', out)) return std::nullopt;
  return out;
}

std::string WithNamesAsFound(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string resolved;
  bool folderExists = true;  // the path so far names an existing folder
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view name = std::string_view(path).substr(start, end - start);
    if (!name.empty()) {
      std::string next = resolved;
      next += name;
      if (folderExists && !Exists(next)) {
        const std::string found = OnlyNameDifferingInCase(resolved, name);
        folderExists = !found.empty();
        if (folderExists) next = resolved + found;
      }
      resolved = std::move(next);
    }
    if (end < path.size()) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

std::optional<std::string> NativePath(std::string_view dosPath, const Codeset& codeset) {
  if (NamesDrive(dosPath)) return std::nullopt;
  std::string path = DosToPosixSeparators(dosPath);
  if (IsAscii(path)) return path;
  return Convert(path, codeset.Name(), kCp932);
}

}  // namespace posix
