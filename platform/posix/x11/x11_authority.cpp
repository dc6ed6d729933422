#include "platform/posix/x11/x11_authority.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace x11 {
namespace {

constexpr std::string_view kCookieScheme = "MIT-MAGIC-COOKIE-1";
// Far more than an authority file holds (an entry a display, each under
// 300 bytes); a larger file is no authority file.
constexpr std::size_t kLongestFile = 4 << 20;

// Reads the file's fields one after another; fails for good at a short one.
class EntryReader {
 public:
  explicit EntryReader(std::string_view file) : rest_(file) {}

  bool AtEnd() const { return rest_.empty(); }

  bool Number16(std::uint16_t* value) {
    if (rest_.size() < 2) return false;
    *value = static_cast<std::uint16_t>((static_cast<unsigned char>(rest_[0]) << 8) |
                                        static_cast<unsigned char>(rest_[1]));
    rest_.remove_prefix(2);
    return true;
  }

  bool Bytes(std::string_view* value) {
    std::uint16_t size = 0;
    if (!Number16(&size) || rest_.size() < size) return false;
    *value = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return true;
  }

 private:
  std::string_view rest_;
};

struct Closer {
  int descriptor;
  ~Closer() { close(descriptor); }
};

}  // namespace

std::optional<X11Cookie> FindX11Cookie(std::string_view file, const X11AuthorityTarget& target) {
  EntryReader reader(file);
  while (!reader.AtEnd()) {
    std::uint16_t family = 0;
    std::string_view address, number, name, data;
    if (!reader.Number16(&family) || !reader.Bytes(&address) || !reader.Bytes(&number) ||
        !reader.Bytes(&name) || !reader.Bytes(&data)) {
      return std::nullopt;
    }
    const bool reaches =
        family == family::kWild || (family == target.family && address == target.address);
    if (reaches && (number.empty() || number == target.number) && name == kCookieScheme) {
      return X11Cookie{std::string(name), std::string(data)};
    }
  }
  return std::nullopt;
}

std::string X11AuthorityPath(const char* xauthority, const char* home) {
  if (xauthority != nullptr && *xauthority != '\0') return xauthority;
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/.Xauthority";
}

std::optional<X11Cookie> ReadX11Cookie(const std::string& path, const X11AuthorityTarget& target) {
  if (path.empty()) return std::nullopt;
  // Only a regular file is read: opening a FIFO must not wait for a
  // writer, and a device could be read without end.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return std::nullopt;
  const Closer closer{descriptor};
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string file;
  char chunk[4096];
  bool whole = true;
  while (true) {
    if (file.size() > kLongestFile) return std::nullopt;
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    file.append(chunk, static_cast<std::size_t>(got));
  }
  if (!whole) return std::nullopt;
  return FindX11Cookie(file, target);
}

}  // namespace x11
