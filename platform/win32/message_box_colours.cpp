/*
 * Colours a message box through a record kept on the stack of Show. A variable of the thread
 * points at that record, because the hook and the window procedure are plain callbacks that get no
 * object pointer. The hook puts BoxProcedure in place of the dialog's own procedure, and
 * BoxProcedure finds the colours and the former procedure in the same record. MessageBoxW returns
 * only once the box is closed, so the record outlives its use.
 */
#include "platform/win32/message_box_colours.h"

namespace {
// The box being shown on this thread: its colours, its hook, and the window
// procedure that the subclass passes every other message on to.
struct ShownBox {
  MessageBoxColours* colours = nullptr;
  HHOOK hook = nullptr;
  HWND window = nullptr;
  WNDPROC original = nullptr;
};
thread_local ShownBox* shown = nullptr;

constexpr wchar_t kDialogClass[] = L"#32770";

bool IsDialogWindow(HWND window) {
  // A class name longer than 15 characters is cut to fit, and so cannot equal the six characters
  // looked for.
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, kDialogClass) == 0;
}
}  // namespace

MessageBoxColours::~MessageBoxColours() {
  if (brush_ != nullptr) DeleteObject(brush_);
}

void MessageBoxColours::Set(Rgb background, Rgb text) {
  background_ = RGB(background.red, background.green, background.blue);
  text_ = RGB(text.red, text.green, text.blue);
  // A repeated call frees the earlier brush first. If no new one can be made, set_ turns false and
  // Show gives a plain box.
  if (brush_ != nullptr) DeleteObject(brush_);
  brush_ = CreateSolidBrush(background_);
  set_ = brush_ != nullptr;
}

int MessageBoxColours::Show(const wchar_t* text, const wchar_t* caption, UINT type) {
  if (!set_) return MessageBoxW(nullptr, text, caption, type);
  ShownBox box;
  box.colours = this;
  ShownBox* outer = shown;
  // The record must be in place before the hook is set, since HookProcedure does nothing of its
  // own without it.
  shown = &box;
  box.hook = SetWindowsHookExW(WH_CBT, HookProcedure, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(nullptr, text, caption, type);
  if (box.hook != nullptr) UnhookWindowsHookEx(box.hook);
  // Putting the former record back leaves no pointer to this stack frame behind.
  shown = outer;
  return answer;
}

LRESULT CALLBACK MessageBoxColours::HookProcedure(int code, WPARAM wParam, LPARAM lParam) {
  ShownBox* box = shown;
  if (box == nullptr) return CallNextHookEx(nullptr, code, wParam, lParam);
  // The box's own dialog window is the first one created while the hook is
  // set; its buttons and texts follow as its children.
  if (code == HCBT_CREATEWND && box->window == nullptr) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (IsDialogWindow(window)) {
      box->window = window;
      box->original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageBoxColours::BoxProcedure)));
    }
  }
  return CallNextHookEx(box->hook, code, wParam, lParam);
}

LRESULT CALLBACK MessageBoxColours::BoxProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  ShownBox* box = shown;
  if (box == nullptr || box->window != window || box->original == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
      return box->colours->Colour(reinterpret_cast<HDC>(wParam));
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(window, &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, box->colours->brush_);
      // A nonzero answer tells the system that the background is already painted.
      return 1;
    }
    default:
      return CallWindowProcW(box->original, window, message, wParam, lParam);
  }
}

LRESULT MessageBoxColours::Colour(HDC context) {
  SetTextColor(context, text_);
  SetBkColor(context, background_);
  // The brush stays owned by this object; the system only paints with it.
  return reinterpret_cast<LRESULT>(brush_);
}
