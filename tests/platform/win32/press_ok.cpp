// press_ok [--describe] [--foreground] TITLE: waits for a message box
// captioned TITLE (a dialog window of class #32770), writes one JSON line
// about it to standard output, then presses its OK button (WM_COMMAND
// IDOK), unless --describe asks it only to look. With --foreground it waits
// first until the box is the foreground window, which a window brought
// forward by another program becomes only some time after that program's
// call. The line:
//   {"text":"…","left":L,"top":T,"right":R,"bottom":B,
//    "textLeft":L,"textTop":T,"textRight":R,"textBottom":B,"foreground":F}
// with the box's text (UTF-8), its window rectangle and its text's
// rectangle on the screen, and F true when it is the foreground window.
// Gives up after a minute (exit 2), so that a test whose box never comes
// fails instead of hanging; a box that does not come forward is described
// with F false at that point.
#include <windows.h>

#include <cstdio>
#include <string>

#include "test_files.h"

namespace {
constexpr int kGiveUpMilliseconds = 60000;
constexpr int kPollMilliseconds = 100;
// The control id of a message box's text in Windows and in Wine.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool describeOnly = false;
  bool waitForForeground = false;
  const wchar_t* title = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--describe") {
      describeOnly = true;
    } else if (std::wstring(argv[i]) == L"--foreground") {
      waitForForeground = true;
    } else {
      title = argv[i];
    }
  }
  if (title == nullptr) {
    std::fputs("usage: press_ok [--describe] [--foreground] TITLE\n", stderr);
    return 2;
  }
  const ULONGLONG deadline = GetTickCount64() + kGiveUpMilliseconds;
  HWND box = nullptr;
  while (GetTickCount64() < deadline) {
    box = FindWindowW(L"#32770", title);
    if (box != nullptr && IsWindowVisible(box)) break;
    box = nullptr;
    Sleep(kPollMilliseconds);
  }
  if (box == nullptr) {
    std::fputs("press_ok: no such box\n", stderr);
    return 2;
  }
  while (waitForForeground && GetForegroundWindow() != box && GetTickCount64() < deadline) {
    Sleep(kPollMilliseconds);
  }
  wchar_t text[4096] = {};
  GetDlgItemTextW(box, kMessageBoxTextId, text, 4096);
  RECT area = {};
  GetWindowRect(box, &area);
  RECT textArea = {};
  const HWND textControl = GetDlgItem(box, kMessageBoxTextId);
  if (textControl != nullptr) GetWindowRect(textControl, &textArea);
  const bool foreground = GetForegroundWindow() == box;
  std::printf(
      "{\"text\":%s,\"left\":%ld,\"top\":%ld,\"right\":%ld,\"bottom\":%ld,"
      "\"textLeft\":%ld,\"textTop\":%ld,\"textRight\":%ld,\"textBottom\":%ld,"
      "\"foreground\":%s}\n",
      JsonString(test_files::Utf8(text)).c_str(), area.left, area.top, area.right, area.bottom,
      textArea.left, textArea.top, textArea.right, textArea.bottom, foreground ? "true" : "false");
  std::fflush(stdout);
  if (!describeOnly) PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}
