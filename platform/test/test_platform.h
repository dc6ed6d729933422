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
// (the first word of its log line) raise a plain CException, or
// std::bad_alloc when `failWithBadAlloc` is set (memory that ran out below
// the program's own texts).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_operations.h"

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
  bool failWithBadAlloc = false;
  static void FailAllocationAt(std::uint32_t n);

  // --- the record --------------------------------------------------------------
  std::vector<std::string> log;
  // The log lines whose first word is one of `kinds`.
  std::vector<std::string> Calls(std::initializer_list<const char*> kinds) const;
  std::vector<std::string> Boxes() const { return Calls({"box"}); }

  NVKEYCTL_PLATFORM_OPERATIONS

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
