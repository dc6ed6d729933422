// The X requests the window search and the activation send, as bytes, and
// the readers of their replies. Each encoder appends one whole request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace x11 {

// Predefined atoms and the protocol's constants used here.
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kAnyPropertyType = 0;
inline constexpr std::uint32_t kAtomString = 31;
inline constexpr std::uint32_t kAtomWindow = 33;
inline constexpr std::uint32_t kAtomWmName = 39;
inline constexpr std::uint32_t kAtomWmTransientFor = 68;
inline constexpr std::uint32_t kSubstructureNotifyMask = 1U << 19;
inline constexpr std::uint32_t kSubstructureRedirectMask = 1U << 20;
inline constexpr unsigned kMapStateUnmapped = 0;
inline constexpr unsigned kMapStateViewable = 2;
inline constexpr unsigned kRevertToParent = 2;
inline constexpr std::uint32_t kCurrentTime = 0;
inline constexpr std::size_t kEventSize = 32;

void InternAtom(std::string& out, std::string_view name);
void QueryTree(std::string& out, std::uint32_t window);
void GetProperty(std::string& out, std::uint32_t window, std::uint32_t property, std::uint32_t type,
                 std::uint32_t longLength);
void ListProperties(std::string& out, std::uint32_t window);
void GetWindowAttributes(std::string& out, std::uint32_t window);
void GetInputFocus(std::string& out);
void RaiseWindow(std::string& out, std::uint32_t window);  // ConfigureWindow, stack mode above
void SendEvent(std::string& out, std::uint32_t destination, std::uint32_t eventMask,
               std::string_view event);
void SetInputFocus(std::string& out, std::uint32_t window, unsigned revertTo);
void MapWindow(std::string& out, std::uint32_t window);
void UnmapWindow(std::string& out, std::uint32_t window);
void Bell(std::string& out);
// An unmapped input-only window of `parent`'s that reports the changes of
// its properties (PropertyChangeMask).
void CreatePropertyWindow(std::string& out, std::uint32_t window, std::uint32_t parent);
void DestroyWindow(std::string& out, std::uint32_t window);
// Appends nothing to a property: the server tells of the change, with its time.
void TouchProperty(std::string& out, std::uint32_t window, std::uint32_t property);

// The 32 bytes of a ClientMessage event of format 32 with two data items.
std::string ClientMessageEvent(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                               std::uint32_t second);
// The 32 bytes of an UnmapNotify event as a client sends it for a withdrawal.
std::string UnmapNotifyEvent(std::uint32_t event, std::uint32_t window);

// The replies of the requests above that have one, a type each, holding
// the whole reply (its header included): X11Connection::Ask types a
// request's cookie by its reply, Await gives back a reply of the cookie's
// type, and each reader below takes only its own. Each reader checks the
// reply's size.
struct InternAtomReply {
  std::string_view bytes;
};
struct QueryTreeReply {
  std::string_view bytes;
};
struct ListPropertiesReply {
  std::string_view bytes;
};
struct GetPropertyReply {
  std::string_view bytes;
};
struct GetWindowAttributesReply {
  std::string_view bytes;
};
// Awaited, never read: its coming tells that the server has handled every
// request before it.
struct GetInputFocusReply {
  std::string_view bytes;
};

std::uint32_t ReadAtom(InternAtomReply reply);

struct Tree {
  std::uint32_t parent = kNone;
  std::vector<std::uint32_t> children;  // bottom first
};
bool ReadTree(QueryTreeReply reply, Tree* tree);

// The atoms of the properties a window has.
std::vector<std::uint32_t> ReadPropertyList(ListPropertiesReply reply);

// A property as Xlib reports it: present when the window has it, whatever
// its type; its items only when the type is the one asked for.
struct Property {
  bool present = false;
  std::uint32_t type = kNone;
  int format = 0;
  std::size_t items = 0;
  std::string bytes;
  bool whole = true;  // false when the window's value goes on past what was asked

  std::uint32_t Item32(std::size_t index) const;
};
Property ReadProperty(GetPropertyReply reply);

// The PropertyNotify event's number, and the time in such an event.
inline constexpr unsigned kPropertyNotify = 28;
std::uint32_t PropertyNotifyTime(std::string_view event);

// The map state of a GetWindowAttributes reply; unmapped when malformed.
unsigned MapState(GetWindowAttributesReply reply);
// Whether a GetWindowAttributes reply says the window is override-redirect
// (one the window manager does not stack); false when malformed.
bool OverrideRedirect(GetWindowAttributesReply reply);

}  // namespace x11
