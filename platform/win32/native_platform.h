// The Windows platform: the real Win32 calls in their wide forms, with every
// text converted between code page 932 and UTF-16 at this edge. The
// operations are in native_platform.cpp (start-up, strings, module, lock),
// profiles.cpp, services.cpp and windows.cpp (windows, boxes, sounds,
// starting a program), as in platform/posix.
#pragma once

#include <memory>
#include <string>

#include "platform/system_platform.h"
#include "platform/win32/instance_lock.h"
#include "platform/win32/message_box_colours.h"
#include "platform/win32/windows_api.h"

class Win32Platform final : public SystemPlatform {
 public:
  // Takes the command line and creates the previous-instance mutex, which
  // this object holds until it is destroyed (the end of the run).
  Win32Platform();
  ~Win32Platform() override;

  bool IsLeadByte(unsigned char byte) override;
  int LoadString(std::uint16_t id, char* buffer, int size) override;
  int GetModuleFileName(std::uint16_t module, char* buffer, int size) override;
  std::uint16_t PreviousInstance() override;
  CommandLineStatus CommandLine(const char*& text) override;
  void SetErrorMode(std::uint16_t mode) override;

  int GetPrivateProfileString(const char* section, const char* entry, const char* defaultText,
                              char* buffer, int size, const char* file) override;
  std::uint32_t GetPrivateProfileInt(const char* section, const char* entry, int defaultValue,
                                     const char* file) override;
  int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* file) override;
  int GetProfileString(const char* section, const char* entry, const char* defaultText,
                       char* buffer, int size) override;
  std::uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue) override;
  int WriteProfileString(const char* section, const char* entry, const char* value) override;

  WindowHandle FindWindow(const char* title) override;
  WindowHandle GetLastActivePopup(WindowHandle window) override;
  void BringWindowToTop(WindowHandle window) override;
  bool IsIconic(WindowHandle window) override;
  void ShowWindow(WindowHandle window, int command) override;
  void PostQuitMessage(int exitCode) override;

  void SetDialogColours(Rgb background, Rgb text) override;
  void MessageBeep(std::uint16_t type) override;
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override;
  std::uint16_t ShellExecute(const char* operation, const char* file, const char* parameters,
                             const char* directory, int showCommand) override;

  std::string ToUtf8(std::string_view cp932) override;
  std::optional<std::string> Environment(const char* name) override;
  bool AppendLine(const std::string& path, const std::string& line) override;
  bool FileExists(const std::string& path) override;
  void Sleep(int milliseconds) override;
  bool DisplayAvailable() override { return true; }
  void WriteError(const std::string& utf8) override;
  bool InputIsTerminal() override;
  void WaitForEnter() override;

 private:
  HINSTANCE instance_;
  std::wstring modulePath_;
  std::unique_ptr<InstanceMutex> instanceMutex_;
  std::string commandLine_;
  CommandLineStatus commandLineStatus_ = CommandLineStatus::held;
  MessageBoxColours colours_;
};
