// The previous-instance test of the Windows program: a lock held for the
// whole run, as a named mutex.
//
// Win32 passes every program 0 where Windows 3.1 passed the handle of a
// running copy, so a named mutex stands in: one per user session and program
// file, created at start-up and held for the run. Its name holds a hash of the
// program file's full path, lower-cased (a mutex name cannot hold the path
// itself).
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

class InstanceLock {
 public:
  // Creates (or opens) the mutex of the program file `modulePath`.
  explicit InstanceLock(const std::wstring& modulePath);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another copy held the mutex when this one was created.
  bool OtherCopyRunning() const { return otherCopyRunning_; }

  // The mutex name for `modulePath`: "Local\nvkeyctl-" and 16 hex digits.
  static std::wstring NameFor(const std::wstring& modulePath);

 private:
  HANDLE mutex_ = nullptr;
  bool otherCopyRunning_ = false;
};
