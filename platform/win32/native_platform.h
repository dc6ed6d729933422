// The Windows platform: the real Win32 calls in their wide forms, with every
// text converted between code page 932 and UTF-16 at this edge. The
// operations are in native_platform.cpp (start-up, strings, module, lock),
// profiles.cpp, services.cpp, window_search.cpp (other programs' windows),
// message_boxes.cpp (boxes and sounds) and shell_execute.cpp (starting a
// program), as in platform/posix.
#pragma once

#include <memory>
#include <string>

#include "platform/platform_operations.h"
#include "platform/system_platform.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/instance_lock.h"
#include "platform/win32/message_box_colours.h"
#include "platform/win32/windows_api.h"

class Win32Platform final : public SystemPlatform {
 public:
  // Takes the command line and creates the previous-instance mutex, which
  // this object holds until it is destroyed (the end of the run).
  Win32Platform();
  ~Win32Platform() override;

  NVKEYCTL_PLATFORM_OPERATIONS
  NVKEYCTL_SYSTEM_PLATFORM_OPERATIONS

 private:
  // Entered before a start that may need COM; left after everything else.
  ComApartment com_;
  HINSTANCE instance_;
  std::wstring modulePath_;
  std::unique_ptr<InstanceLock> instanceLock_;
  std::string commandLine_;
  CommandLineStatus commandLineStatus_ = CommandLineStatus::held;
  MessageBoxColours colours_;
  // The transcript's path in UTF-16, made at its first line, and room for a
  // line and its line feed, made before a start for its launch line: the
  // launch line is written after the shell has answered, when no memory
  // may be asked for.
  std::string appendPath_;
  std::wstring appendWide_;
  std::string appendLine_;
};

namespace win32 {
// The report of a run whose platform could not be made, showing `fatalText`
// (platform/early_failure.h), to the transcript NVKEYCTL_TRANSCRIPT names;
// needs no memory.
void ReportEarlyFailure(const char* fatalText) noexcept;
}  // namespace win32
