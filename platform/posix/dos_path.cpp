#include "platform/posix/dos_path.h"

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

std::optional<std::string> NativePath(std::string_view dosPath, const Codeset& codeset) {
  if (NamesDrive(dosPath)) return std::nullopt;
  std::string path = DosToPosixSeparators(dosPath);
  if (IsAscii(path)) return path;
  return Convert(path, codeset.Name(), kCp932);
}

}  // namespace posix
