// The connection set-up of the X protocol: the request a client opens with
// and the server's reply, which lists the screens and their root windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/x11/x11_authority.h"

namespace x11 {

// Little-endian, protocol 11.0, with `cookie` when there is one.
std::string X11SetupRequest(const X11Cookie* cookie);

struct X11Setup {
  std::vector<std::uint32_t> roots;  // the root window of each screen
  // The ids the client may give the resources it makes: the base with any
  // bits of the mask.
  std::uint32_t idBase = 0;
  std::uint32_t idMask = 0;
};

enum class X11SetupReply {
  incomplete,  // more bytes are needed: `*size` says how many in all, once known
  accepted,
  refused,  // the server said no (failed, or asked for more authentication)
  malformed,
};

// Reads a set-up reply from the start of `bytes`: accepted fills `*setup`;
// `*size` is the length of the whole reply once its header is in.
X11SetupReply ParseX11SetupReply(std::string_view bytes, X11Setup* setup, std::size_t* size);

}  // namespace x11
