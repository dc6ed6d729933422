// The dialog colours on the system's message boxes.
//
// MessageBoxW offers no colours, so while a box is shown a CBT hook on the
// calling thread catches the creation of the box's dialog window and
// subclasses it; the subclass answers the colour messages that the dialog
// and its controls send (WM_CTLCOLORDLG, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN,
// WM_CTLCOLORMSGBOX) with the chosen background brush and text colour.
#pragma once

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

class MessageBoxColours {
 public:
  MessageBoxColours() = default;
  ~MessageBoxColours();
  MessageBoxColours(const MessageBoxColours&) = delete;
  MessageBoxColours& operator=(const MessageBoxColours&) = delete;

  void Set(Rgb background, Rgb text);

  // MessageBoxW with the colours applied (as it is when none were set).
  int Show(const wchar_t* text, const wchar_t* caption, UINT type);

 private:
  static LRESULT CALLBACK HookProcedure(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Colour(HDC context);

  bool set_ = false;
  COLORREF background_ = 0;
  COLORREF text_ = 0;
  HBRUSH brush_ = nullptr;
};
