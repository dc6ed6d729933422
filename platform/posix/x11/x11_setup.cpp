#include "platform/posix/x11/x11_setup.h"

#include "platform/posix/x11/x11_bytes.h"

namespace x11 {
namespace {

using bytes::Get16;
using bytes::Get32;
using bytes::Get8;

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kFixedPartSize = 32;  // of an accepted reply, after its header
constexpr std::size_t kFormatSize = 8;
constexpr std::size_t kScreenSize = 40;
constexpr std::size_t kDepthSize = 8;
constexpr std::size_t kVisualSize = 24;
constexpr unsigned kAccepted = 1;

}  // namespace

std::string X11SetupRequest(const X11Cookie* cookie) {
  std::string request;
  bytes::Put8(request, 'l');
  bytes::Put8(request, 0);
  bytes::Put16(request, 11);
  bytes::Put16(request, 0);
  bytes::Put16(request, cookie != nullptr ? static_cast<unsigned>(cookie->name.size()) : 0);
  bytes::Put16(request, cookie != nullptr ? static_cast<unsigned>(cookie->data.size()) : 0);
  bytes::Put16(request, 0);
  if (cookie != nullptr) {
    request += cookie->name;
    bytes::Pad(request);
    request += cookie->data;
    bytes::Pad(request);
  }
  return request;
}

X11SetupReply ParseX11SetupReply(std::string_view bytes, X11Setup* setup, std::size_t* size) {
  if (bytes.size() < kHeaderSize) return X11SetupReply::incomplete;
  *size = kHeaderSize + 4 * std::size_t{Get16(bytes, 6)};
  if (bytes.size() < *size) return X11SetupReply::incomplete;
  if (Get8(bytes, 0) != kAccepted) return X11SetupReply::refused;
  const std::string_view reply = bytes.substr(0, *size);
  if (reply.size() < kHeaderSize + kFixedPartSize) return X11SetupReply::malformed;
  const std::size_t vendorSize = Get16(reply, 24);
  const std::size_t screens = Get8(reply, 28);
  const std::size_t formats = Get8(reply, 29);
  std::size_t at = kHeaderSize + kFixedPartSize + bytes::Padded(vendorSize) + formats * kFormatSize;
  setup->idBase = Get32(reply, 12);
  setup->idMask = Get32(reply, 16);
  setup->roots.clear();
  for (std::size_t s = 0; s < screens; ++s) {
    if (at + kScreenSize > reply.size()) return X11SetupReply::malformed;
    setup->roots.push_back(Get32(reply, at));
    const std::size_t depths = Get8(reply, at + 39);
    at += kScreenSize;
    for (std::size_t d = 0; d < depths; ++d) {
      if (at + kDepthSize > reply.size()) return X11SetupReply::malformed;
      at += kDepthSize + kVisualSize * Get16(reply, at + 2);
    }
  }
  if (at > reply.size()) return X11SetupReply::malformed;
  return X11SetupReply::accepted;
}

}  // namespace x11
