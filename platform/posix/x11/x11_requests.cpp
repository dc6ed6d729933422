#include "platform/posix/x11/x11_requests.h"

#include "platform/posix/x11/x11_bytes.h"

namespace x11 {
namespace {

using bytes::Get16;
using bytes::Get32;
using bytes::Get8;
using bytes::Put16;
using bytes::Put32;
using bytes::Put8;

constexpr std::size_t kReplyHeaderSize = 32;

enum Opcode : unsigned {
  kCreateWindow = 1,
  kGetWindowAttributes = 3,
  kDestroyWindow = 4,
  kMapWindow = 8,
  kUnmapWindow = 10,
  kConfigureWindow = 12,
  kQueryTree = 15,
  kInternAtom = 16,
  kChangeProperty = 18,
  kGetProperty = 20,
  kListProperties = 21,
  kSendEvent = 25,
  kSetInputFocus = 42,
  kGetInputFocus = 43,
  kBell = 104,
};
constexpr unsigned kEventUnmapNotify = 18;
constexpr unsigned kEventClientMessage = 33;
constexpr unsigned kConfigStackMode = 0x40;
constexpr unsigned kStackAbove = 0;
constexpr unsigned kInputOnly = 2;
constexpr std::uint32_t kEventMaskValue = 0x800;  // CWEventMask
constexpr std::uint32_t kPropertyChangeMask = 1U << 22;
constexpr unsigned kPropertyAppend = 2;

// The first four bytes: the opcode, its one-byte field and the length in
// four-byte units.
void Header(std::string& out, unsigned opcode, unsigned data, std::size_t units) {
  Put8(out, opcode);
  Put8(out, data);
  Put16(out, static_cast<unsigned>(units));
}

void OnWindow(std::string& out, unsigned opcode, std::uint32_t window) {
  Header(out, opcode, 0, 2);
  Put32(out, window);
}

}  // namespace

void InternAtom(std::string& out, std::string_view name) {
  Header(out, kInternAtom, 0, 2 + bytes::Padded(name.size()) / 4);
  Put16(out, static_cast<unsigned>(name.size()));
  Put16(out, 0);
  out += name;
  bytes::Pad(out);
}

void QueryTree(std::string& out, std::uint32_t window) { OnWindow(out, kQueryTree, window); }

void GetProperty(std::string& out, std::uint32_t window, std::uint32_t property, std::uint32_t type,
                 std::uint32_t longLength) {
  Header(out, kGetProperty, 0, 6);
  Put32(out, window);
  Put32(out, property);
  Put32(out, type);
  Put32(out, 0);
  Put32(out, longLength);
}

void ListProperties(std::string& out, std::uint32_t window) {
  OnWindow(out, kListProperties, window);
}

void GetWindowAttributes(std::string& out, std::uint32_t window) {
  OnWindow(out, kGetWindowAttributes, window);
}

void GetInputFocus(std::string& out) { Header(out, kGetInputFocus, 0, 1); }

void RaiseWindow(std::string& out, std::uint32_t window) {
  Header(out, kConfigureWindow, 0, 4);
  Put32(out, window);
  Put16(out, kConfigStackMode);
  Put16(out, 0);
  Put32(out, kStackAbove);
}

void SendEvent(std::string& out, std::uint32_t destination, std::uint32_t eventMask,
               std::string_view event) {
  Header(out, kSendEvent, 0, 11);
  Put32(out, destination);
  Put32(out, eventMask);
  out += event.substr(0, kEventSize);
}

void SetInputFocus(std::string& out, std::uint32_t window, unsigned revertTo) {
  Header(out, kSetInputFocus, revertTo, 3);
  Put32(out, window);
  Put32(out, kCurrentTime);
}

void MapWindow(std::string& out, std::uint32_t window) { OnWindow(out, kMapWindow, window); }

void UnmapWindow(std::string& out, std::uint32_t window) { OnWindow(out, kUnmapWindow, window); }

void Bell(std::string& out) { Header(out, kBell, 0, 1); }

void CreatePropertyWindow(std::string& out, std::uint32_t window, std::uint32_t parent) {
  Header(out, kCreateWindow, 0, 9);  // depth 0: an input-only window has none
  Put32(out, window);
  Put32(out, parent);
  Put16(out, 0);  // x, y
  Put16(out, 0);
  Put16(out, 1);  // width, height
  Put16(out, 1);
  Put16(out, 0);  // border
  Put16(out, kInputOnly);
  Put32(out, 0);  // the parent's visual
  Put32(out, kEventMaskValue);
  Put32(out, kPropertyChangeMask);
}

void DestroyWindow(std::string& out, std::uint32_t window) {
  OnWindow(out, kDestroyWindow, window);
}

void TouchProperty(std::string& out, std::uint32_t window, std::uint32_t property) {
  Header(out, kChangeProperty, kPropertyAppend, 6);
  Put32(out, window);
  Put32(out, property);
  Put32(out, kAtomString);
  Put8(out, 8);
  out.append(3, '\0');
  Put32(out, 0);
}

std::uint32_t PropertyNotifyTime(std::string_view event) {
  return event.size() >= kEventSize ? Get32(event, 12) : kCurrentTime;
}

std::string ClientMessageEvent(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                               std::uint32_t second) {
  std::string event;
  Put8(event, kEventClientMessage);
  Put8(event, 32);
  Put16(event, 0);
  Put32(event, window);
  Put32(event, type);
  Put32(event, first);
  Put32(event, second);
  event.resize(kEventSize, '\0');
  return event;
}

std::string UnmapNotifyEvent(std::uint32_t eventWindow, std::uint32_t window) {
  std::string event;
  Put8(event, kEventUnmapNotify);
  Put8(event, 0);
  Put16(event, 0);
  Put32(event, eventWindow);
  Put32(event, window);
  event.resize(kEventSize, '\0');  // from-configure false
  return event;
}

std::uint32_t ReadAtom(InternAtomReply atom) {
  const std::string_view reply = atom.bytes;
  return reply.size() >= kReplyHeaderSize ? Get32(reply, 8) : kNone;
}

bool ReadTree(QueryTreeReply answer, Tree* tree) {
  const std::string_view reply = answer.bytes;
  if (reply.size() < kReplyHeaderSize) return false;
  const std::size_t count = Get16(reply, 16);
  if (reply.size() < kReplyHeaderSize + 4 * count) return false;
  tree->parent = Get32(reply, 12);
  tree->children.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    tree->children[i] = Get32(reply, kReplyHeaderSize + 4 * i);
  }
  return true;
}

std::vector<std::uint32_t> ReadPropertyList(ListPropertiesReply list) {
  const std::string_view reply = list.bytes;
  std::vector<std::uint32_t> atoms;
  if (reply.size() < kReplyHeaderSize) return atoms;
  const std::size_t count = Get16(reply, 8);
  if (reply.size() < kReplyHeaderSize + 4 * count) return atoms;
  for (std::size_t i = 0; i < count; ++i) atoms.push_back(Get32(reply, kReplyHeaderSize + 4 * i));
  return atoms;
}

std::uint32_t Property::Item32(std::size_t index) const {
  if (format != 32 || index >= items || bytes.size() < 4 * (index + 1)) return 0;
  return Get32(bytes, 4 * index);
}

Property ReadProperty(GetPropertyReply answer) {
  const std::string_view reply = answer.bytes;
  Property property;
  if (reply.size() < kReplyHeaderSize) return property;
  property.type = Get32(reply, 8);
  if (property.type == kNone) return Property{};
  property.present = true;
  property.format = static_cast<int>(Get8(reply, 1));
  property.whole = Get32(reply, 12) == 0;  // bytes after
  const std::size_t items = Get32(reply, 16);
  const std::size_t itemSize = property.format == 32 ? 4 : property.format == 16 ? 2 : 1;
  const std::size_t available = (reply.size() - kReplyHeaderSize) / itemSize;
  property.items = items < available ? items : available;
  property.bytes.assign(reply.substr(kReplyHeaderSize, property.items * itemSize));
  return property;
}

unsigned MapState(GetWindowAttributesReply attributes) {
  const std::string_view reply = attributes.bytes;
  return reply.size() >= 27 ? Get8(reply, 26) : kMapStateUnmapped;
}

bool OverrideRedirect(GetWindowAttributesReply attributes) {
  const std::string_view reply = attributes.bytes;
  return reply.size() >= 28 && Get8(reply, 27) != 0;
}

}  // namespace x11
