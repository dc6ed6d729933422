// The declarations of every operation of Platform and of SystemPlatform, for
// the classes that implement all of them (the POSIX, Windows and test
// platforms). What each one does is said where it is declared first, in
// platform.h and system_platform.h.
#pragma once

// Expands inside a class body, under whatever access label is in force there, and brings its own
// final semicolon. Since each entry says `override`, a signature changed in Platform but not here
// stops the build, and an operation added there but left out here leaves the implementing class
// abstract. The types named, such as WindowHandle, Rgb and CommandLineStatus, must be declared
// before the expansion, as this header includes nothing. Every line but the last needs its
// backslash, and a `//` comment between them would swallow the rest of the list, because lines are
// joined before comments are removed.
#define NVKEYCTL_PLATFORM_OPERATIONS                                                              \
  bool IsLeadByte(unsigned char byte) override;                                                   \
  int LoadString(std::uint16_t id, char* buffer, int size) override;                              \
  int GetModuleFileName(std::uint16_t module, char* buffer, int size) override;                   \
  std::uint16_t PreviousInstance() override;                                                      \
  CommandLineStatus CommandLine(const char*& text) override;                                      \
  void SetErrorMode(std::uint16_t mode) override;                                                 \
  int GetPrivateProfileString(const char* section, const char* entry, const char* defaultText,    \
                              char* buffer, int size, const char* file) override;                 \
  std::uint32_t GetPrivateProfileInt(const char* section, const char* entry, int defaultValue,    \
                                     const char* file) override;                                  \
  int WritePrivateProfileString(const char* section, const char* entry, const char* value,        \
                                const char* file) override;                                       \
  int GetProfileString(const char* section, const char* entry, const char* defaultText,           \
                       char* buffer, int size) override;                                          \
  std::uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue) override; \
  int WriteProfileString(const char* section, const char* entry, const char* value) override;     \
  WindowHandle FindWindow(const char* title) override;                                            \
  WindowHandle GetLastActivePopup(WindowHandle window) override;                                  \
  void BringWindowToTop(WindowHandle window) override;                                            \
  bool IsIconic(WindowHandle window) override;                                                    \
  void ShowWindow(WindowHandle window, int command) override;                                     \
  void PostQuitMessage(int exitCode) override;                                                    \
  void SetDialogColours(Rgb background, Rgb text) override;                                       \
  void MessageBeep(std::uint16_t type) override;                                                  \
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override;   \
  std::uint16_t ShellExecute(const char* operation, const char* file, const char* parameters,     \
                             const char* directory, int showCommand) override;

// Goes beside the list above in a class that implements SystemPlatform, and needs std::string,
// std::string_view and std::optional declared. AutomatedPlatform relies on some of these in a
// fixed order: HoldEndingSignals(true) comes before ShellExecute and HoldEndingSignals(false)
// after the launch line is written, BringingForwardSent is asked straight after BringWindowToTop,
// and WaitForEnter is called only when InputIsTerminal answered true. AppendLine receives a closed
// JSON object without a line feed, and its false answer leads to one message through WriteError
// while the run goes on.
#define NVKEYCTL_SYSTEM_PLATFORM_OPERATIONS                                   \
  std::string ToUtf8(std::string_view cp932) override;                        \
  std::optional<std::string> Environment(const char* name) override;          \
  std::uint32_t ProcessId() override;                                         \
  bool AppendLine(const std::string& path, const std::string& line) override; \
  bool FileExists(const std::string& path) override;                          \
  void Sleep(int milliseconds) override;                                      \
  bool DisplayAvailable() override;                                           \
  void WriteError(const std::string& utf8) override;                          \
  bool InputIsTerminal() override;                                            \
  void WaitForEnter() override;                                               \
  void HoldEndingSignals(bool hold) override;                                 \
  bool BringingForwardSent() override;
