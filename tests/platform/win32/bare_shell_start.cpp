// bare_shell_start [--find] FILE [PARAMETERS]: starts FILE through the shell
// (ShellExecuteW, no verb, shown normally) and ends, without COM or anything
// else: the floor that scripts/bench.sh measures the Windows program
// against under Wine. With --find it first looks for two windows by title,
// as every run of the program does before it reads its command line, so
// that the cost of the window search itself can be told apart. Answers 0
// when the shell started the file, 1 otherwise.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  if (argc > 1 && std::wcscmp(argv[1], L"--find") == 0) {
    FindWindowW(nullptr, L"bare_shell_start: a title no window bears");
    FindWindowW(nullptr, L"bare_shell_start: another title no window bears");
    first = 2;
  }
  if (argc <= first) return 2;
  const HINSTANCE started =
      ShellExecuteW(nullptr, nullptr, argv[first], argc > first + 1 ? argv[first + 1] : nullptr,
                    nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(started) > 32 ? 0 : 1;
}
