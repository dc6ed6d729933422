// A real operating system's platform: the Platform calls, plus the few
// services that the automation layer (box modes and transcript) needs from
// the system it runs on. Implemented by platform/posix and platform/win32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

class SystemPlatform : public Platform {
 public:
  // Code page 932 bytes as UTF-8; a byte that does not decode becomes U+FFFD.
  virtual std::string ToUtf8(std::string_view cp932) = 0;

  // The value of an environment variable, in UTF-8; nullopt when unset.
  virtual std::optional<std::string> Environment(const char* name) = 0;

  // The id of the running process, which names the run in its transcript.
  virtual std::uint32_t ProcessId() = 0;

  // Appends `line` and a line feed to the file at `path` (UTF-8, in this
  // system's own path form), creating the file when missing and never
  // truncating it; the line is written whole and flushed before this
  // returns. Answers false when it could not be written.
  virtual bool AppendLine(const std::string& path, const std::string& line) = 0;

  // True when something exists at `path` (UTF-8, this system's form).
  virtual bool FileExists(const std::string& path) = 0;
  virtual void Sleep(int milliseconds) = 0;

  // True when real windows can be shown (always on Windows; on POSIX when a
  // display can be opened). Asked only when a box or sound comes.
  virtual bool DisplayAvailable() = 0;

  // Standard error, for `tty` boxes: UTF-8 text written as it is.
  virtual void WriteError(const std::string& utf8) = 0;
  virtual bool InputIsTerminal() = 0;
  // Waits until a line ends on standard input (or input ends).
  virtual void WaitForEnter() = 0;

  // While held, a signal that would end the run waits, and is taken when
  // the hold is let go: a start and its transcript line, or the end line
  // and the exit, are never split by one. A system without such signals
  // does nothing.
  virtual void HoldEndingSignals(bool hold) = 0;

  // True when the last BringWindowToTop reached the window system: its
  // requests went out to the display or compositor (a window that had gone
  // meanwhile is still an answer). False when nothing could be sent.
  virtual bool BringingForwardSent() = 0;
};
