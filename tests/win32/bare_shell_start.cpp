// bare_shell_start FILE [PARAMETERS]: starts FILE through the shell
// (ShellExecuteW, no verb, shown normally) and ends, without COM or anything
// else: the floor that scripts/bench.sh measures the Windows program
// against under Wine. Answers 0 when the shell started it, 1 otherwise.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const HINSTANCE started = ShellExecuteW(nullptr, nullptr, argv[1], argc > 2 ? argv[2] : nullptr,
                                          nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(started) > 32 ? 0 : 1;
}
