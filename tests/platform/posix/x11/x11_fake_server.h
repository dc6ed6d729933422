// The server's side of the X protocol as the tests play it: set-up replies,
// replies, errors and events, as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/x11/x11_bytes.h"

namespace x11_fake {

using x11::bytes::Put16;
using x11::bytes::Put32;
using x11::bytes::Put8;

// An accepted set-up reply with one screen per root, each with one depth of
// `visuals` visuals, after a vendor name and two pixmap formats.
inline std::string SetupReply(const std::vector<std::uint32_t>& roots, int visuals = 2) {
  std::string body;
  Put32(body, 12101004);    // release
  Put32(body, 0x00400000);  // resource-id base
  Put32(body, 0x001FFFFF);  // resource-id mask
  Put32(body, 256);         // motion buffer
  const std::string vendor = "Fake X";
  Put16(body, static_cast<unsigned>(vendor.size()));
  Put16(body, 65535);  // maximum request length
  Put8(body, static_cast<unsigned>(roots.size()));
  Put8(body, 2);  // formats
  body.append(6, '\0');
  Put32(body, 0);
  body += vendor;
  x11::bytes::Pad(body);
  body.append(16, '\x01');  // the two formats
  for (const std::uint32_t root : roots) {
    Put32(body, root);
    body.append(16, '\0');  // colormap, white, black, input masks
    body.append(12, '\0');  // sizes, installed maps
    Put32(body, 0x21);      // root visual
    Put8(body, 0);
    Put8(body, 0);
    Put8(body, 24);  // root depth
    Put8(body, 1);   // depths
    Put8(body, 24);
    Put8(body, 0);
    Put16(body, static_cast<unsigned>(visuals));
    Put32(body, 0);
    body.append(24 * static_cast<std::size_t>(visuals), '\x02');
  }
  std::string reply;
  Put8(reply, 1);
  Put8(reply, 0);
  Put16(reply, 11);
  Put16(reply, 0);
  Put16(reply, static_cast<unsigned>(body.size() / 4));
  return reply + body;
}

// A refused set-up: status 0 and its reason.
inline std::string RefusedSetup(const std::string& reason) {
  std::string reply;
  Put8(reply, 0);
  Put8(reply, static_cast<unsigned>(reason.size()));
  Put16(reply, 11);
  Put16(reply, 0);
  std::string padded = reason;
  x11::bytes::Pad(padded);
  Put16(reply, static_cast<unsigned>(padded.size() / 4));
  return reply + padded;
}

// A reply to request `sequence` with `extra` bytes after its 32-byte header;
// `atEight` fills the first word of the header's body.
inline std::string Reply(std::uint16_t sequence, std::uint32_t atEight,
                         const std::string& extra = "") {
  std::string reply;
  Put8(reply, 1);
  Put8(reply, 0);
  Put16(reply, sequence);
  Put32(reply, static_cast<std::uint32_t>((extra.size() + 3) / 4));
  Put32(reply, atEight);
  reply.append(20, '\0');
  std::string padded = extra;
  x11::bytes::Pad(padded);
  return reply + padded;
}

// An error (BadWindow) for request `sequence`.
inline std::string Error(std::uint16_t sequence) {
  std::string error;
  Put8(error, 0);
  Put8(error, 3);
  Put16(error, sequence);
  error.append(28, '\0');
  return error;
}

// An event (Expose) that the client did not ask about.
inline std::string Event(std::uint16_t sequence) {
  std::string event;
  Put8(event, 12);
  Put8(event, 0);
  Put16(event, sequence);
  event.append(28, '\0');
  return event;
}

}  // namespace x11_fake
