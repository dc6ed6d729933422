// The box modes and the transcript, over any real platform.
//
// NVKEYCTL_BOXES chooses how boxes are shown (gui, tty, none, file:PATH,
// auto) and NVKEYCTL_TRANSCRIPT names a file that gets one JSON line for
// every event. Both change how boxes are shown and what is recorded, never
// what the run decides. A transcript that cannot be written is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system_platform.h"

class AutomatedPlatform : public Platform {
 public:
  enum class BoxMode { unresolved, gui, tty, none, file };

  // Reads the environment of `system`; in a fault-injection build it also
  // schedules the allocation failure of NVKEYCTL_FAIL_ALLOC_AT.
  explicit AutomatedPlatform(SystemPlatform& system);

  // The end line of the run; the last line of every transcript.
  void RecordExit(int code);

  bool IsLeadByte(unsigned char byte) override { return system_.IsLeadByte(byte); }
  int LoadString(std::uint16_t id, char* buffer, int size) override {
    return system_.LoadString(id, buffer, size);
  }
  int GetModuleFileName(std::uint16_t module, char* buffer, int size) override {
    return system_.GetModuleFileName(module, buffer, size);
  }
  std::uint16_t PreviousInstance() override { return system_.PreviousInstance(); }
  CommandLineStatus CommandLine(const char*& text) override { return system_.CommandLine(text); }
  void SetErrorMode(std::uint16_t mode) override { system_.SetErrorMode(mode); }
  int GetPrivateProfileString(const char* section, const char* entry, const char* defaultText,
                              char* buffer, int size, const char* file) override {
    return system_.GetPrivateProfileString(section, entry, defaultText, buffer, size, file);
  }
  std::uint32_t GetPrivateProfileInt(const char* section, const char* entry, int defaultValue,
                                     const char* file) override {
    return system_.GetPrivateProfileInt(section, entry, defaultValue, file);
  }
  int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* file) override {
    return system_.WritePrivateProfileString(section, entry, value, file);
  }
  int GetProfileString(const char* section, const char* entry, const char* defaultText,
                       char* buffer, int size) override {
    return system_.GetProfileString(section, entry, defaultText, buffer, size);
  }
  std::uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue) override {
    return system_.GetProfileInt(section, entry, defaultValue);
  }
  int WriteProfileString(const char* section, const char* entry, const char* value) override {
    return system_.WriteProfileString(section, entry, value);
  }
  WindowHandle FindWindow(const char* title) override;
  WindowHandle GetLastActivePopup(WindowHandle window) override {
    return system_.GetLastActivePopup(window);
  }
  void BringWindowToTop(WindowHandle window) override;
  bool IsIconic(WindowHandle window) override { return system_.IsIconic(window); }
  void ShowWindow(WindowHandle window, int command) override {
    system_.ShowWindow(window, command);
  }
  void PostQuitMessage(int exitCode) override { system_.PostQuitMessage(exitCode); }
  void SetDialogColours(Rgb background, Rgb text) override {
    system_.SetDialogColours(background, text);
  }
  void MessageBeep(std::uint16_t type) override;
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override;
  std::uint16_t ShellExecute(const char* operation, const char* file, const char* parameters,
                             const char* directory, int showCommand) override;

  // The mode boxes are shown in; `auto` is resolved at the first box or sound.
  BoxMode Mode();

 private:
  void Transcribe(const std::string& line);
  std::string Json(const char* cp932);

  SystemPlatform& system_;
  BoxMode mode_ = BoxMode::unresolved;
  std::string boxFile_;
  std::optional<std::string> transcript_;
  WindowHandle foundWindow_ = 0;
  std::string foundTitle_;
  bool activationRecorded_ = false;
};

// `text` as the contents of a JSON string: quotes, backslashes and control
// characters escaped. `text` is UTF-8.
std::string JsonEscape(const std::string& text);
