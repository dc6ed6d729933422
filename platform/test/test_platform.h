// The scripted platform of the unit and scenario tests.
//
// A test sets the answers (windows, previous instance, command line, module
// path, profile entries, box answers, shell result), runs the code, and then
// reads `log`: one line for every platform call, in order, such as
//   "beep 48"  "box 48 <caption>|<text>"  "find NVKeyCtl"  "top 7"
//   "shell <file>|<parameters>|<directory>|5"  "quit 0"
// Lead-byte tests are not logged (there is one for nearly every byte).
//
// Faults: `FailAllocationAt(n)` makes the nth text allocation raise
// CMemoryException; `failCall` makes the failOccurrence-th call of that kind
// (the first word of its log line) raise a plain CException.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

class TestPlatform : public Platform {
 public:
  struct Window {
    WindowHandle handle;
    std::string title;  // code page 932
    bool iconic = false;
    WindowHandle popup = 0;  // last active pop-up; 0: the window itself
  };

  TestPlatform();
  ~TestPlatform() override;

  // --- the script ------------------------------------------------------------
  std::vector<Window> windows;
  std::uint16_t previousInstance = 0;
  std::string commandLine;
  CommandLineStatus commandLineStatus = CommandLineStatus::held;
  std::string modulePath = "C:\\APP\\PROG.EXE";
  // Replaces (text) or removes (nullopt) entries of the real string table.
  std::map<std::uint16_t, std::optional<std::string>> stringOverrides;
  // profiles[file][section][entry] = value; file "" is the system profile.
  // Names compare without ASCII case, as Windows compares them.
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> profiles;
  std::uint16_t shellResult = 42;
  std::uint16_t boxAnswer = win::kIdOk;

  std::string failCall;
  int failOccurrence = 1;
  static void FailAllocationAt(std::uint32_t n);

  // --- the record --------------------------------------------------------------
  std::vector<std::string> log;
  // The log lines whose first word is one of `kinds`.
  std::vector<std::string> Calls(std::initializer_list<const char*> kinds) const;
  std::vector<std::string> Boxes() const { return Calls({"box"}); }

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

 private:
  void Record(const std::string& line);
  Window* FindScripted(WindowHandle handle);
  int ReadString(const std::string& file, const char* section, const char* entry,
                 const char* defaultText, char* buffer, int size);
  std::uint32_t ReadInt(const std::string& file, const char* section, const char* entry,
                        int defaultValue);
  int Write(const std::string& file, const char* section, const char* entry, const char* value);

  std::map<std::string, int> callCounts_;
};

// Code page 932 text of a string-table entry, for expected values in tests.
std::string TableText(std::uint16_t id);
