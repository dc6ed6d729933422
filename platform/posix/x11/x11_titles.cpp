// The titles of the top-level windows: _NET_WM_NAME, else WM_NAME read in
// its encoding, by the program's own code (no second connection, no
// locale).
#include <utility>

#include "platform/posix/x11/x11_title_text.h"
#include "platform/posix/x11/x11_windows.h"

namespace x11 {
namespace {

// As much of a title as is read, in 32-bit units: 64 KiB, far beyond any
// title the program looks for (string-table texts). A longer title is
// none of them, and is not read whole.
constexpr std::uint32_t kTitleUnits = 1U << 14;

}  // namespace

X11Windows::PropertyCookie X11Windows::AskNetName(std::uint32_t window) {
  return AskProperty(window, atoms_.netWmName, atoms_.utf8String, kTitleUnits);
}

X11Windows::PropertyCookie X11Windows::AskWmName(std::uint32_t window) {
  return AskProperty(window, x11::kAtomWmName, x11::kAnyPropertyType, kTitleUnits);
}

bool X11Windows::TakeNetName(SearchedWindow& window) {
  x11::Property netName = PropertyAnswer(std::exchange(window.netName, PropertyCookie{}));
  // A _NET_WM_NAME of another type than UTF8_STRING is none, as Xlib and
  // window managers read it: the window's WM_NAME is its title then.
  if (!netName.present || netName.format != 8 || netName.type != atoms_.utf8String) return false;
  if (netName.whole) window.title = std::move(netName.bytes);
  return true;
}

void X11Windows::ReadTitles(std::vector<SearchedWindow>& windows,
                            const std::vector<PropertyCookie>& strayNames) {
  // A window whose _NET_WM_NAME was not asked on the way has it and its
  // WM_NAME asked now, together.
  for (SearchedWindow& window : windows) {
    if (window.netName.Asked()) continue;
    window.netName = AskNetName(window.window.id);
    window.wmName = AskWmName(window.window.id);
  }
  // The answers asked on the way, in by now (later answers of their round
  // were read): WM_NAME is asked, in the same round as the titles above,
  // where there is no _NET_WM_NAME. Asked at once: the server answers it
  // while the rest are read.
  for (SearchedWindow& window : windows) {
    if (window.wmName.Asked()) continue;  // asked just now
    if (!TakeNetName(window)) window.wmName = AskWmName(window.window.id);
  }
  for (const PropertyCookie stray : strayNames) connection_.Await(stray);
  for (SearchedWindow& window : windows) {
    const bool named = window.netName.Asked() && TakeNetName(window);
    if (!window.wmName.Asked()) continue;
    x11::Property name = PropertyAnswer(std::exchange(window.wmName, PropertyCookie{}));
    if (!named) window.title = TitleOfWmName(std::move(name));
  }
}

std::string X11Windows::TitleOfWmName(x11::Property name) {
  if (!name.present || name.format != 8 || !name.whole) return {};
  if (name.type == x11::kAtomString) return TitleToUtf8(TitleEncoding::latin1, name.bytes);
  if (name.type == atoms_.utf8String) return std::move(name.bytes);
  if (name.type == atoms_.compoundText) {
    return TitleToUtf8(TitleEncoding::compoundText, name.bytes);
  }
  return {};  // an encoding no title of the program's is in
}

std::string X11Windows::Title(Id window) {
  DropSnapshot();
  if (window == 0 || !searchAtoms_ || !Available()) return {};
  std::vector<SearchedWindow> windows(1);
  windows.front().window.id = static_cast<std::uint32_t>(window);
  ReadTitles(windows, {});
  return std::move(windows.front().title);
}

}  // namespace x11
