// The cookie that authorises a connection to an X display, read from the
// user's authority file as the X libraries read it.
//
// The file is a list of entries, each a family (16 bits, big-endian) then
// the address, the display number, the name of the scheme and its data,
// each of them a byte string after its length (16 bits, big-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace x11 {

namespace family {
inline constexpr std::uint16_t kInternet = 0;
inline constexpr std::uint16_t kInternet6 = 6;
inline constexpr std::uint16_t kLocal = 256;
inline constexpr std::uint16_t kWild = 65535;
}  // namespace family

// Whom a connection reaches: its family and address as the file names them
// (the host's name for a local connection, the raw bytes of an IP address),
// and the display number in decimal.
struct X11AuthorityTarget {
  std::uint16_t family = family::kLocal;
  std::string address;
  std::string number;
};

struct X11Cookie {
  std::string name;
  std::string data;
};

// The first MIT-MAGIC-COOKIE-1 entry of `file` for `target`: its family is
// wild, or it is the target's with the same address; its number is empty or
// the target's. None when no entry matches or the file ends inside one.
std::optional<X11Cookie> FindX11Cookie(std::string_view file, const X11AuthorityTarget& target);

// $XAUTHORITY when set and not empty, else $HOME/.Xauthority; empty when
// neither is known.
std::string X11AuthorityPath(const char* xauthority, const char* home);

// The cookie for `target` in the file at `path`; none when it cannot be read.
std::optional<X11Cookie> ReadX11Cookie(const std::string& path, const X11AuthorityTarget& target);

}  // namespace x11
