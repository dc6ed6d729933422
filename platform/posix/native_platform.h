// The platform of the native program on Linux and other POSIX systems.
//
// Texts reach the program's own code in code page 932 and paths in DOS form;
// this class converts at its edge, to the locale's encoding for paths and a
// started program's arguments, and to UTF-8 for the display, the terminal and
// the transcript. Toolkit and X11 libraries are loaded only when first needed
// (platform/posix/desktop). The operations are in native_platform.cpp
// (start-up, strings, module, lock), profiles.cpp, services.cpp and
// windows.cpp (windows, boxes, sounds, starting a program).
#pragma once

#include <optional>
#include <string>

#include "platform/posix/codeset.h"
#include "platform/posix/desktop/gtk_message_box.h"
#include "platform/posix/desktop/x11_windows.h"
#include "platform/posix/instance_lock.h"
#include "platform/system_platform.h"

class PosixPlatform : public SystemPlatform {
 public:
  // Takes the command line, the program's own path and the instance lock.
  // The locale is set from the environment at once when there is a display
  // (the toolkit and Xlib's text conversions follow it), else only when a
  // text that is not ASCII first needs converting.
  PosixPlatform(int argc, char** argv);
  ~PosixPlatform() override;

  // --- Platform ----------------------------------------------------------------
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

  // --- SystemPlatform ----------------------------------------------------------
  std::string ToUtf8(std::string_view cp932) override;
  std::optional<std::string> Environment(const char* name) override;
  bool AppendLine(const std::string& path, const std::string& line) override;
  bool FileExists(const std::string& path) override;
  void Sleep(int milliseconds) override;
  bool DisplayAvailable() override;
  void WriteError(const std::string& utf8) override;
  bool InputIsTerminal() override;
  void WaitForEnter() override;

 private:
  // A UTF-8 text of the automation layer as a native path.
  std::string NativeFromUtf8(const std::string& utf8);
  // The native profile path of a DOS path, or nullopt when it names nothing.
  std::optional<std::string> ProfilePath(const char* dosPath);
  bool BoxesReady();
  // True when the environment variable `name` is set and not empty.
  static bool IsSet(const char* name);

  posix::Codeset codeset_ = posix::Codeset::OfLocale();
  std::optional<std::string> commandLine_;
  std::optional<std::string> modulePath_;  // code page 932, DOS form
  posix::InstanceLock lock_;
  bool lockTried_ = false;
  bool previousInstance_ = false;
  desktop::X11Windows windows_;
  desktop::GtkMessageBoxes boxes_;
  Rgb dialogBackground_{192, 192, 192};
  Rgb dialogText_{0, 0, 0};
  std::string soundPlayer_;
  bool soundPlayerSought_ = false;
};
