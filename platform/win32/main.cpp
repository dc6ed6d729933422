// The Windows program's entry (GUI subsystem, wide start-up).
#include <new>

#include "platform/program_entry.h"
#include "platform/win32/native_platform.h"
#include "platform/win32/windows_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int code = 0;
  try {
    Win32Platform system;
    code = RunProgram(system);
  } catch (std::bad_alloc&) {
    // Memory ran out where the run could not report it (before the
    // automation layer stood): nothing is shown, the run ends with 0.
  } catch (...) {
    // The same for any other failure there.
  }
  return code;
}
