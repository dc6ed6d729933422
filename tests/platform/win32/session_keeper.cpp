// session_keeper READY-FILE: holds the Wine session of the tests open.
//
// Wine ends a session's desktop and services a few seconds after its last
// program ends, and starts them again for the next one; a program that starts
// while that happens can hang. This program keeps a hidden window (so the
// desktop exists) until the session is ended (display.sh stop), and creates
// READY-FILE once its window is there.
#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (__argc != 2) return 2;
  const wchar_t* readyFile = __wargv[1];
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"NvKeyCtlSessionKeeper";
  RegisterClassW(&windowClass);
  if (CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                      instance, nullptr) == nullptr) {
    return 1;
  }
  const HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
