// The report of a run whose platform could not be made, in fixed buffers.
#include "platform/early_failure.h"
#include "platform/win32/native_platform.h"
#include "res/string_ids.h"

namespace win32 {
namespace {

constexpr DWORD kLongestVariable = 32767;
constexpr int kCodePage = 932;

void AppendTo(const char* bytes, std::size_t size, void* path) {
  const HANDLE file = CreateFileW(static_cast<const wchar_t*>(path), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

// One code page 932 character as Windows reads it, in place.
char32_t ToUnicode(std::string_view character) noexcept {
  wchar_t wide[2] = {};
  const int made = MultiByteToWideChar(kCodePage, 0, character.data(),
                                       static_cast<int>(character.size()), wide, 2);
  return made > 0 ? static_cast<char32_t>(wide[0]) : U'\uFFFD';
}

}  // namespace

void ReportEarlyFailure(const char* fatalText) noexcept {
  static wchar_t path[kLongestVariable + 1];
  const DWORD length = GetEnvironmentVariableW(L"NVKEYCTL_TRANSCRIPT", path, kLongestVariable + 1);
  if (length == 0 || length > kLongestVariable) return;
  wchar_t wideTitle[256];
  char title[512];
  const int titleLength = LoadStringW(GetModuleHandleW(nullptr), kAppTitleId, wideTitle,
                                      static_cast<int>(std::size(wideTitle)));
  const int converted =
      titleLength > 0 ? WideCharToMultiByte(kCodePage, 0, wideTitle, titleLength, title,
                                            static_cast<int>(sizeof title) - 1, nullptr, nullptr)
                      : 0;
  title[converted > 0 ? converted : 0] = '\0';
  MakeEarlyFailureLines(fatalText, title, ToUnicode, AppendTo, path);
}

}  // namespace win32
