#include "platform/win32/instance_lock.h"

#include <cstdint>
#include <cwchar>

namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
}  // namespace

std::wstring InstanceLock::NameFor(const std::wstring& modulePath) {
  // The same file reached by its short (8.3) name counts as the same file.
  std::wstring path = modulePath;
  const DWORD longLength = GetLongPathNameW(modulePath.c_str(), nullptr, 0);
  if (longLength > 0) {
    std::wstring longPath(longLength, L'\0');
    const DWORD written = GetLongPathNameW(modulePath.c_str(), longPath.data(), longLength);
    if (written > 0 && written < longLength) path.assign(longPath.c_str(), written);
  }
  if (!path.empty()) CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));

  std::uint64_t hash = kFnvOffset;
  for (const wchar_t unit : path) {
    const auto value = static_cast<std::uint16_t>(unit);
    hash = (hash ^ (value & 0xFFu)) * kFnvPrime;
    hash = (hash ^ (value >> 8)) * kFnvPrime;
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return std::wstring(L"Local\\nvkeyctl-") + digits;
}

InstanceLock::InstanceLock(const std::wstring& modulePath) {
  mutex_ = CreateMutexW(nullptr, FALSE, NameFor(modulePath).c_str());
  const DWORD error = GetLastError();
  // A mutex that exists but may not be opened (made by a copy that runs
  // with other rights) is held by another copy all the same.
  otherCopyRunning_ = (mutex_ != nullptr && error == ERROR_ALREADY_EXISTS) ||
                      (mutex_ == nullptr && error == ERROR_ACCESS_DENIED);
}

InstanceLock::~InstanceLock() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}
