// rawlaunch FILE: starts a program with the exact command line that FILE
// holds (UTF-8) and waits for it; answers the program's exit code, or 255
// when it could not be started.
//
// Wine builds a Windows command line from the Unix arguments it is given,
// quoting them its own way; this helper lets a test hand a program any
// command line, byte for byte, as a Windows caller would.
#include <windows.h>

#include <cstdio>
#include <string>

#include "test_files.h"

namespace {
constexpr int kNotStarted = 255;

bool ReadUtf8File(const wchar_t* path, std::wstring& text) {
  const std::optional<std::string> contents = test_files::ReadBytes(path);
  if (!contents) return false;
  const std::string& bytes = *contents;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (length < 0 || (length == 0 && !bytes.empty())) return false;
  text.assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      text.data(), length);
  return true;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: rawlaunch FILE (FILE holds the command line, UTF-8)\n", stderr);
    return kNotStarted;
  }
  std::wstring commandLine;
  if (!ReadUtf8File(argv[1], commandLine)) {
    std::fputs("rawlaunch: cannot read the command-line file\n", stderr);
    return kNotStarted;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets its own copy.
  std::wstring writable = commandLine;
  if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process) == FALSE) {
    std::fprintf(stderr, "rawlaunch: CreateProcessW failed (%lu)\n", GetLastError());
    return kNotStarted;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = kNotStarted;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
