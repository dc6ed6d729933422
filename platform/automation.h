// The box modes and the transcript, over any real platform.
//
// NVKEYCTL_BOXES chooses how boxes are shown (gui, tty, none, file:PATH,
// auto) and NVKEYCTL_TRANSCRIPT names a file that gets one JSON line for
// every event. Both change how boxes are shown and what is recorded, never
// what the run decides. A value of NVKEYCTL_BOXES that is none of the forms
// is said on standard error and boxes are then shown as in tty, which never
// waits for a click; a transcript that cannot be opened or written is said
// there once, and the run goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/forwarding_platform.h"
#include "platform/json_line.h"
#include "platform/system_platform.h"

class AutomatedPlatform : public ForwardingPlatform {
 public:
  enum class BoxMode { unresolved, gui, tty, none, file };

  // Reads the environment of `system`; in a fault-injection build it also
  // schedules the allocation failure of NVKEYCTL_FAIL_ALLOC_AT.
  explicit AutomatedPlatform(SystemPlatform& system);

  // The end line of the run; the last line of every transcript.
  void RecordExit(int code);

  WindowHandle FindWindow(const char* title) override;
  void BringWindowToTop(WindowHandle window) override;
  void MessageBeep(std::uint16_t type) override;
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override;
  std::uint16_t ShellExecute(const char* operation, const char* file, const char* parameters,
                             const char* directory, int showCommand) override;

  // The mode boxes are shown in; `auto` is resolved at the first box or sound.
  BoxMode Mode();

 private:
  // Reads NVKEYCTL_BOXES; `auto`, `gui` and an unset or empty value are
  // resolved later.
  void ChooseMode(const std::string& wanted);
  // Adds the run's process id and writes the line.
  void Transcribe(JsonLine& line);
  // Shows a box in the mode of the run.
  std::uint16_t Show(const char* text, const char* caption, std::uint16_t type);
  // A system-modal box is the fatal report, which comes when memory may have
  // run out: the reserve is given back so that its lines can still be made.
  void ReleaseReserveFor(std::uint16_t type);
  // The box as the tty mode shows it.
  std::uint16_t TerminalBox(const char* text, const char* caption, std::uint16_t type);
  // A code page 932 text (null: empty) as UTF-8.
  std::string Utf8(const char* cp932);

  SystemPlatform& system_;
  BoxMode mode_ = BoxMode::unresolved;
  std::string boxFile_;
  std::optional<std::string> transcript_;
  std::uint32_t processId_ = 0;
  // Made beforehand: a line may fail when no memory may be asked for.
  std::string transcriptFailure_;
  bool transcriptFailureSaid_ = false;
  WindowHandle foundWindow_ = 0;
  std::string foundTitle_;
  bool activationRecorded_ = false;
  // Held from the start and released only for the fatal report.
  std::unique_ptr<char[]> reserve_;
};
