// The titles of the top-level windows: _NET_WM_NAME, else WM_NAME read in
// its encoding, by the program's own code (no second connection, no
// locale).
#include <algorithm>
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

X11Windows::Sequence X11Windows::AskNetName(std::uint32_t window) {
  return AskProperty(window, atoms_.netWmName, atoms_.utf8String, kTitleUnits);
}

std::vector<std::string> X11Windows::Titles(const std::vector<TopLevel>& windows,
                                            std::vector<TitleAsked> asked) {
  std::sort(asked.begin(), asked.end(),
            [](const TitleAsked& a, const TitleAsked& b) { return a.window < b.window; });
  // A _NET_WM_NAME of another type than UTF8_STRING is none, as Xlib and
  // window managers read it: the window's WM_NAME is its title then.
  const auto utf8Name = [&](const x11::Property& name) {
    return name.present && name.format == 8 && name.type == atoms_.utf8String;
  };
  auto askWmName = [&](std::uint32_t window) {
    return AskProperty(window, x11::kAtomWmName, x11::kAnyPropertyType, kTitleUnits);
  };
  // A window whose _NET_WM_NAME was not asked on the way has it and its
  // WM_NAME asked now, together.
  std::vector<Sequence> netNames(windows.size());
  std::vector<Sequence> names(windows.size());
  std::vector<bool> early(windows.size(), false);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto found =
        std::lower_bound(asked.begin(), asked.end(), windows[i].id,
                         [](const TitleAsked& a, std::uint32_t id) { return a.window < id; });
    if (found != asked.end() && found->window == windows[i].id && found->sequence != 0) {
      netNames[i] = found->sequence;
      found->sequence = 0;
      early[i] = true;
    } else {
      netNames[i] = AskNetName(windows[i].id);
      names[i] = askWmName(windows[i].id);
    }
  }
  // The early answers, in by now (later answers of their round were read):
  // WM_NAME is asked, in the same round as the titles above, where there is
  // no _NET_WM_NAME.
  std::vector<std::string> titles(windows.size());
  std::vector<bool> named(windows.size(), false);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!early[i]) continue;
    x11::Property netName = PropertyAnswer(netNames[i]);
    if (utf8Name(netName)) {
      if (netName.whole) titles[i] = std::move(netName.bytes);
      named[i] = true;
    } else {
      // Asked at once: the server answers it while the rest are read.
      names[i] = askWmName(windows[i].id);
    }
  }
  // The early answers no top-level window took.
  for (const TitleAsked& left : asked) {
    if (left.sequence != 0) connection_.Await(left.sequence);
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!early[i]) {
      x11::Property netName = PropertyAnswer(netNames[i]);
      if (utf8Name(netName)) {
        if (netName.whole) titles[i] = std::move(netName.bytes);
        named[i] = true;
      }
    }
    if (names[i] == 0) continue;
    x11::Property name = PropertyAnswer(names[i]);
    if (!named[i]) titles[i] = TitleOfWmName(std::move(name));
  }
  return titles;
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
  TopLevel top;
  top.id = static_cast<std::uint32_t>(window);
  return Titles({top}, {}).front();
}

}  // namespace x11
