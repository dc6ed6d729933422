// The report of a run whose platform could not be made, in fixed buffers.
#include "platform/early_failure.h"
#include "platform/transcript_failure.h"
#include "platform/win32/native_platform.h"
#include "res/string_ids.h"

namespace win32 {
namespace {

constexpr DWORD kLongestVariable = 32767;
constexpr int kCodePage = 932;

struct Transcript {
  const wchar_t* path;
  bool failureSaid;
};

// The line for a transcript that cannot be written, in a fixed buffer.
void SayTranscriptFailure(const wchar_t* path) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  static char
      line[sizeof kTranscriptFailureStart + 3 * kLongestVariable + sizeof kTranscriptFailureEnd];
  std::size_t used = 0;
  for (const char* part = kTranscriptFailureStart; *part != '\0'; ++part) line[used++] = *part;
  const int made = WideCharToMultiByte(
      CP_UTF8, 0, path, -1, line + used,
      static_cast<int>(sizeof line - used - sizeof kTranscriptFailureEnd), nullptr, nullptr);
  if (made > 0) used += static_cast<std::size_t>(made - 1);
  for (const char* part = kTranscriptFailureEnd; *part != '\0'; ++part) line[used++] = *part;
  DWORD written = 0;
  WriteFile(error, line, static_cast<DWORD>(used), &written, nullptr);
}

void AppendTo(const char* bytes, std::size_t size, void* context) {
  auto& transcript = *static_cast<Transcript*>(context);
  const HANDLE file =
      CreateFileW(transcript.path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE &&
                  WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) != FALSE &&
                  written == size;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // A transcript that cannot be written never changes the run; it is said once.
  if (!ok && !transcript.failureSaid) {
    transcript.failureSaid = true;
    SayTranscriptFailure(transcript.path);
  }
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
  Transcript transcript{path, false};
  MakeEarlyFailureLines(fatalText, title, GetCurrentProcessId(), ToUnicode, AppendTo, &transcript);
}

}  // namespace win32
