/*
 * Enters a COM apartment at most once per object and leaves it in the destructor if entering
 * succeeded. A separate test tells from the verb and the file's extension whether a start counts
 * as a process start.
 */
#include "platform/win32/com_apartment.h"

#include <cwchar>
#include <initializer_list>

#include "platform/win32/windows_api.h"
// After windows_api.h, which sets how <windows.h> is included.
#include <objbase.h>

namespace {
bool SameIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y) return false;
    if (x == L'\0') return true;
  }
}
}  // namespace

// COM's library is loaded at the first start that needs it, not with the
// program: a run that starts an executable file then loads none of it.
ComApartment::~ComApartment() {
  // Leaves only after a successful entry, since each successful CoInitializeEx needs one
  // CoUninitialize. Enter does not free ole32.dll, so its handle can still be found by name here.
  if (!entered_) return;
  using Leave = void(WINAPI*)();
  if (const auto leave = reinterpret_cast<Leave>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"ole32.dll"), "CoUninitialize"))))
    leave();
}

void ComApartment::Enter() {
  // Set before the attempt, so a failure is not retried.
  if (tried_) return;
  tried_ = true;
  const HMODULE ole = LoadLibraryW(L"ole32.dll");
  if (ole == nullptr) return;
  using Initialise = HRESULT(WINAPI*)(void*, DWORD);
  const auto initialise =
      reinterpret_cast<Initialise>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")));
  // S_FALSE, meaning that COM was already initialised on this thread, also counts as success and
  // must be balanced.
  entered_ = initialise != nullptr &&
             SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

bool ShellStartsAsProcess(const wchar_t* operation, const wchar_t* file) {
  if (operation != nullptr && *operation != L'\0' && !SameIgnoringAsciiCase(operation, L"open"))
    return false;
  if (file == nullptr) return false;
  const wchar_t* name = file;
  for (const wchar_t* at = file; *at != L'\0'; ++at) {
    if (*at == L'\\' || *at == L'/' || *at == L':') name = at + 1;
  }
  // Searched from the last path part only: "C:\a.exe\run" leaves "run", which has no dot.
  const wchar_t* dot = std::wcsrchr(name, L'.');
  if (dot == nullptr) return false;
  for (const wchar_t* extension : {L".exe", L".com", L".bat", L".cmd"}) {
    if (SameIgnoringAsciiCase(dot, extension)) return true;
  }
  return false;
}
