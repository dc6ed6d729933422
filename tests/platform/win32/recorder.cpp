// The program that the end-to-end tests have nvkeyctl.exe start. It writes
// what it was started with into the file that NVKEYCTL_RECORD names (UTF-8):
//   directory=<current directory>
//   argument=<each argument after the program name, one line each>
// The file appears whole (written beside it, then renamed), so a test can
// wait for it. GUI subsystem: no console window is opened for it.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <string>

#include "test_files.h"

namespace {}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t target[MAX_PATH * 4];
  const DWORD targetLength = GetEnvironmentVariableW(L"NVKEYCTL_RECORD", target, MAX_PATH * 4);
  if (targetLength == 0 || targetLength >= MAX_PATH * 4) return 1;

  wchar_t directory[MAX_PATH * 4];
  const DWORD directoryLength = GetCurrentDirectoryW(MAX_PATH * 4, directory);
  std::string record =
      "directory=" + test_files::Utf8(std::wstring(directory, directoryLength)) + "\n";
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    record += "argument=" + test_files::Utf8(arguments[i]) + "\n";
  }
  LocalFree(arguments);

  const std::wstring finalPath(target, targetLength);
  const std::wstring partPath = finalPath + L".part";
  const HANDLE file = CreateFileW(partPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  return MoveFileExW(partPath.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
