// <windows.h> for the Win32 platform's files. Include it after the platform
// headers: Windows defines macros (MessageBox, LoadString, FindWindow, ...)
// that would rename the Platform interface's operations, so they are undone
// here, and the wide functions are called by their own names (MessageBoxW).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#undef MessageBox
#undef LoadString
#undef FindWindow
#undef GetModuleFileName
#undef ShellExecute
#undef GetProfileString
#undef GetProfileInt
#undef WriteProfileString
#undef GetPrivateProfileString
#undef GetPrivateProfileInt
#undef WritePrivateProfileString
