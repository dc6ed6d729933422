// The titles of the top-level windows: _NET_WM_NAME, else WM_NAME read in
// its encoding, by the program's own code (no second connection, no
// locale).
#include <algorithm>
#include <utility>

#include "platform/posix/x11/x11_title_text.h"
#include "platform/posix/x11/x11_windows.h"

namespace desktop {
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
  // _NET_WM_NAME, asked already for the listed clients.
  std::sort(asked.begin(), asked.end(),
            [](const TitleAsked& a, const TitleAsked& b) { return a.window < b.window; });
  std::vector<Sequence> netNames;
  for (const TopLevel& window : windows) {
    const auto early =
        std::lower_bound(asked.begin(), asked.end(), window.id,
                         [](const TitleAsked& a, std::uint32_t id) { return a.window < id; });
    if (early != asked.end() && early->window == window.id && early->sequence != 0) {
      netNames.push_back(early->sequence);
      early->sequence = 0;
    } else {
      netNames.push_back(AskNetName(window.id));
    }
  }
  std::vector<std::string> titles(windows.size());
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    x11::Property netName = PropertyAnswer(netNames[i]);
    if (netName.present && netName.format == 8) {
      if (netName.whole) titles[i] = std::move(netName.bytes);
    } else {
      unnamed.push_back(i);
    }
  }
  // The early answers no top-level window took.
  for (const TitleAsked& early : asked) {
    if (early.sequence != 0) connection_.Await(early.sequence);
  }
  // WM_NAME, where there is no _NET_WM_NAME.
  std::vector<Sequence> names;
  for (const std::size_t i : unnamed) {
    names.push_back(
        AskProperty(windows[i].id, x11::kAtomWmName, x11::kAnyPropertyType, kTitleUnits));
  }
  for (std::size_t n = 0; n < unnamed.size(); ++n) {
    x11::Property name = PropertyAnswer(names[n]);
    std::string& title = titles[unnamed[n]];
    if (!name.present || name.format != 8 || !name.whole) {
      title.clear();
    } else if (name.type == x11::kAtomString) {
      title = TitleToUtf8(TitleEncoding::latin1, name.bytes);
    } else if (name.type == atoms_.utf8String) {
      title = std::move(name.bytes);
    } else if (name.type == atoms_.compoundText) {
      title = TitleToUtf8(TitleEncoding::compoundText, name.bytes);
    } else {
      title.clear();  // an encoding no title of the program's is in
    }
  }
  return titles;
}

std::string X11Windows::Title(Id window) {
  DropSnapshot();
  if (window == 0 || !searchAtoms_ || !Available()) return {};
  TopLevel top;
  top.id = static_cast<std::uint32_t>(window);
  return Titles({top}, {}).front();
}

}  // namespace desktop
