#include "platform/posix/desktop/kwin_windows.h"

#include "platform/posix/search/window_rules.h"

namespace desktop {
namespace {

// Plasma 6 names them windowList and activeWindow, Plasma 5 clientList and
// activeClient. Each window is one line of its fields, percent-encoded and
// parted by blanks: id, caption, minimised, active, the id of its owner. A
// caption that cannot be encoded (a lone surrogate) leaves its window out.
constexpr const char* kListScript = R"(
(function () {
  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
  var active = workspace.activeWindow !== undefined ? workspace.activeWindow
                                                    : workspace.activeClient;
  var lines = [];
  for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    try {
      lines.push([encodeURIComponent(String(w.internalId)), encodeURIComponent(String(w.caption)),
                  w.minimized ? "1" : "0", w === active ? "1" : "0",
                  w.transientFor ? encodeURIComponent(String(w.transientFor.internalId)) : ""]
                     .join(" "));
    } catch (e) {
    }
  }
  report(lines.join("\n"));
})();
)";

// Followed by the window's id as a literal, and kRaiseScriptEnd.
constexpr const char* kRaiseScript = R"(
(function (id) {
  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
  for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    if (String(w.internalId) !== id) continue;
    w.minimized = false;
    if (workspace.activeWindow !== undefined) {
      workspace.activeWindow = w;
    } else {
      workspace.activeClient = w;
    }
    report("1");
    return;
  }
  report("0");
})(decodeURIComponent(")";
constexpr const char* kRaiseScriptEnd = "\"));\n";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fields of a line parted by blanks.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = line.find(' ', begin);
    fields.push_back(line.substr(begin, end == std::string_view::npos ? end : end - begin));
    if (end == std::string_view::npos) return fields;
    begin = end + 1;
  }
}

bool Flag(std::string_view field, bool* value) {
  if (field != "0" && field != "1") return false;
  *value = field == "1";
  return true;
}

}  // namespace

bool KWinWindows::Decode(std::string_view encoded, std::string* text) {
  text->clear();
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      text->push_back(encoded[i]);
      continue;
    }
    if (i + 2 >= encoded.size()) return false;
    const int high = HexValue(encoded[i + 1]);
    const int low = HexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return false;
    text->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string KWinWindows::Encode(std::string_view text) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kDigits[byte >> 4];
    encoded += kDigits[byte & 0xF];
  }
  return encoded;
}

std::vector<KWinWindows::Window> KWinWindows::ReadList(std::string_view report) {
  std::vector<Window> windows;
  std::size_t begin = 0;
  while (begin < report.size()) {
    std::size_t end = report.find('\n', begin);
    if (end == std::string_view::npos) end = report.size();
    const std::vector<std::string_view> fields = Fields(report.substr(begin, end - begin));
    begin = end + 1;
    Window window;
    if (fields.size() != 5 || !Decode(fields[0], &window.id) || window.id.empty() ||
        !Decode(fields[1], &window.title) || !Flag(fields[2], &window.minimized) ||
        !Flag(fields[3], &window.active) || !Decode(fields[4], &window.transientFor)) {
      continue;
    }
    windows.push_back(std::move(window));
  }
  return windows;
}

const KWinWindows::Window* KWinWindows::At(Id window) const {
  return window >= 1 && window <= windows_.size() ? &windows_[window - 1] : nullptr;
}

KWinWindows::Id KWinWindows::Find(std::string_view utf8Title) {
  if (!listed_) {
    listed_ = true;
    if (const std::optional<std::string> report = scripting_.Run(kListScript)) {
      windows_ = ReadList(*report);
    }
  }
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (posix::SameWindowTitle(windows_[i].title, utf8Title)) return i + 1;
  }
  return 0;
}

KWinWindows::Id KWinWindows::LastActivePopup(Id window) {
  return LastActivePopupIn(windows_, window);
}

KWinWindows::Id KWinWindows::LastActivePopupIn(const std::vector<Window>& windows, Id window) {
  if (window < 1 || window > windows.size()) return window;
  const Window* owner = &windows[window - 1];
  Id last = window;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Window& popup = windows[i];
    if (popup.transientFor != owner->id) continue;
    if (popup.active) return i + 1;
    if (!popup.minimized) last = i + 1;
  }
  return last;
}

bool KWinWindows::Raise(Id window) {
  const Window* target = At(window);
  if (target == nullptr) return false;
  const std::optional<std::string> done =
      scripting_.Run(kRaiseScript + Encode(target->id) + kRaiseScriptEnd);
  if (!done || *done != "1") return false;
  windows_[window - 1].minimized = false;
  return true;
}

bool KWinWindows::Activate(Id window) { return Raise(window); }

bool KWinWindows::IsMinimized(Id window) const {
  const Window* target = At(window);
  return target != nullptr && target->minimized;
}

void KWinWindows::Restore(Id window) {
  if (IsMinimized(window)) Raise(window);
}

}  // namespace desktop
