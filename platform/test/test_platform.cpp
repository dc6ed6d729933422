#include "platform/test/test_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cp932/cp932.h"
#include "memory/allocation.h"
#include "memory/exceptions.h"
#include "res/string_table.h"

namespace {
// Changes only A to Z, whatever the C locale. Null becomes empty text, so a null name and an empty
// one give the same key.
std::string Lower(const char* text) {
  std::string lowered = text != nullptr ? text : "";
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Keeps a null argument apart from an empty one in the log.
std::string Show(const char* text) { return text == nullptr ? "<null>" : text; }

// Copies `text` into a profile buffer as Windows does: at most size - 1
// bytes and a terminator; answers the bytes copied.
int CopyOut(const std::string& text, char* buffer, int size) {
  if (size <= 0) return 0;
  // One byte is kept for the terminator: "HELLO" into a size of 4 gives min(5, 3) = 3, so "HEL" is
  // stored and 3 answered.
  const int count = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(count));
  buffer[count] = '\0';
  return count;
}
}  // namespace

// Built from the entry's stored length. An id without an entry gives empty text, the same as an
// entry of length 0.
std::string TableText(std::uint16_t id) {
  const StringTableEntry* entry = FindStringTableEntry(id);
  return entry != nullptr ? std::string(entry->text, entry->length) : std::string();
}

// Makes this object the installed platform and resets the allocation fault point, so that a count
// set earlier does not carry over into this test.
TestPlatform::TestPlatform() {
  InstallPlatform(this);
  allocation::FailAt(0);
}

// Resets the fault point again and leaves no platform installed. Because it installs null rather
// than a previous platform, the lifetimes of two of these objects should not overlap.
TestPlatform::~TestPlatform() {
  allocation::FailAt(0);
  InstallPlatform(nullptr);
}

void TestPlatform::FailAllocationAt(std::uint32_t n) { allocation::FailAt(n); }

std::vector<std::string> TestPlatform::Calls(std::initializer_list<const char*> kinds) const {
  std::vector<std::string> selected;
  for (const std::string& line : log) {
    // A line without a blank, such as "previous", is its own first word: find answers npos and
    // substr then takes the whole line.
    const std::string first = line.substr(0, line.find(' '));
    for (const char* kind : kinds) {
      if (first == kind) {
        selected.push_back(line);
        // Stops at the first match, so a line is selected once even when a kind is listed twice.
        break;
      }
    }
  }
  return selected;
}

// Logs the call before deciding whether it fails, so a test can see the call that threw.
void TestPlatform::Record(const std::string& line) {
  log.push_back(line);
  const std::string kind = line.substr(0, line.find(' '));
  // The tests run left to right, so a call is counted only while its kind is the one in failCall.
  // With failCall "box" and failOccurrence 2, the first box returns, the second throws, and the
  // third returns again because its count of 3 no longer equals 2.
  if (!failCall.empty() && kind == failCall && ++callCounts_[kind] == failOccurrence) {
    if (failWithBadAlloc) throw std::bad_alloc();
    throw CException();
  }
}

// The pointer leads into the windows vector and holds only until a test adds or removes windows.
// Null means that no scripted window has this handle.
TestPlatform::Window* TestPlatform::FindScripted(WindowHandle handle) {
  for (Window& window : windows) {
    if (window.handle == handle) return &window;
  }
  return nullptr;
}

bool TestPlatform::IsLeadByte(unsigned char byte) { return cp932::IsLeadByte(byte); }

int TestPlatform::LoadString(std::uint16_t id, char* buffer, int size) {
  Record("string " + std::to_string(id));
  std::string text;
  if (auto found = stringOverrides.find(id); found != stringOverrides.end()) {
    // An id overridden with nullopt acts as a missing string: the buffer is emptied and 0
    // answered, without falling back to the real table.
    if (!found->second) return CopyOut("", buffer, size);
    text = *found->second;
  } else {
    text = TableText(id);
  }
  return cp932::CopyWholeCharacters(text, buffer, size);
}

int TestPlatform::GetModuleFileName(std::uint16_t module, char* buffer, int size) {
  Record("module " + std::to_string(module));
  // A path that does not fit with its terminator answers 0 and leaves the buffer untouched, rather
  // than being cut. The default path has 15 bytes and so needs a size of at least 16.
  if (static_cast<int>(modulePath.size()) >= size) return 0;
  return CopyOut(modulePath, buffer, size);
}

std::uint16_t TestPlatform::PreviousInstance() {
  Record("previous");
  return previousInstance;
}

CommandLineStatus TestPlatform::CommandLine(const char*& text) {
  Record("cmdline");
  // Points into commandLine itself, so the text is valid only until the test changes that string
  // or this object ends. It is set whatever the status says.
  text = commandLine.c_str();
  return commandLineStatus;
}

void TestPlatform::SetErrorMode(std::uint16_t mode) { Record("errormode " + std::to_string(mode)); }

int TestPlatform::ReadString(const std::string& file, const char* section, const char* entry,
                             const char* defaultText, char* buffer, int size) {
  // Lookups use lower-cased names, so an entry that a test puts straight into profiles is found
  // only when its file, section and entry keys are in lower case. Asking for an unknown file adds
  // an empty map for it, which does not alter later answers.
  const auto& sections = profiles[Lower(file.c_str())];
  if (auto s = sections.find(Lower(section)); s != sections.end()) {
    if (auto e = s->second.find(Lower(entry)); e != s->second.end()) {
      return CopyOut(e->second, buffer, size);
    }
  }
  return CopyOut(defaultText != nullptr ? defaultText : "", buffer, size);
}

std::uint32_t TestPlatform::ReadInt(const std::string& file, const char* section, const char* entry,
                                    int defaultValue) {
  char buffer[256];
  // The default "\x01" marks a missing entry: one byte copied, of value 1, means that nothing was
  // found.
  if (ReadString(file, section, entry, "\x01", buffer, sizeof buffer) == 1 && buffer[0] == 1) {
    return static_cast<std::uint32_t>(defaultValue);
  }
  // An entry that exists never gives the default: "12abc" gives 12, empty or non-numeric text
  // gives 0, and "-1" wraps to 4294967295.
  return static_cast<std::uint32_t>(std::strtol(buffer, nullptr, 10));
}

int TestPlatform::Write(const std::string& file, const char* section, const char* entry,
                        const char* value) {
  auto& entries = profiles[Lower(file.c_str())][Lower(section)];
  // A null value removes the entry, and removing one that is not there also answers 1. Any other
  // value, even an empty one, is stored and replaces what was held.
  if (value == nullptr) {
    entries.erase(Lower(entry));
  } else {
    entries[Lower(entry)] = value;
  }
  return 1;
}

int TestPlatform::GetPrivateProfileString(const char* section, const char* entry,
                                          const char* defaultText, char* buffer, int size,
                                          const char* file) {
  Record("profile-string " + Show(section) + "|" + Show(entry) + "|" + Show(defaultText) + "|" +
         std::to_string(size) + "|" + Show(file));
  // A null file is looked up under the name "<null>", so it does not reach the system profile,
  // whose key is the empty name.
  return ReadString(Show(file), section, entry, defaultText, buffer, size);
}

std::uint32_t TestPlatform::GetPrivateProfileInt(const char* section, const char* entry,
                                                 int defaultValue, const char* file) {
  Record("profile-int " + Show(section) + "|" + Show(entry) + "|" + std::to_string(defaultValue) +
         "|" + Show(file));
  return ReadInt(Show(file), section, entry, defaultValue);
}

int TestPlatform::WritePrivateProfileString(const char* section, const char* entry,
                                            const char* value, const char* file) {
  Record("profile-write " + Show(section) + "|" + Show(entry) + "|" + Show(value) + "|" +
         Show(file));
  return Write(Show(file), section, entry, value);
}

int TestPlatform::GetProfileString(const char* section, const char* entry, const char* defaultText,
                                   char* buffer, int size) {
  Record("system-string " + Show(section) + "|" + Show(entry) + "|" + Show(defaultText) + "|" +
         std::to_string(size));
  return ReadString("", section, entry, defaultText, buffer, size);
}

std::uint32_t TestPlatform::GetProfileInt(const char* section, const char* entry,
                                          int defaultValue) {
  Record("system-int " + Show(section) + "|" + Show(entry) + "|" + std::to_string(defaultValue));
  return ReadInt("", section, entry, defaultValue);
}

int TestPlatform::WriteProfileString(const char* section, const char* entry, const char* value) {
  Record("system-write " + Show(section) + "|" + Show(entry) + "|" + Show(value));
  return Write("", section, entry, value);
}

WindowHandle TestPlatform::FindWindow(const char* title) {
  Record("find " + Show(title));
  // The whole title must match, ignoring ASCII case. When several windows share a title, the first
  // in the list is answered.
  const std::string wanted = Lower(title);
  for (const Window& window : windows) {
    if (Lower(window.title.c_str()) == wanted) return window.handle;
  }
  return 0;
}

WindowHandle TestPlatform::GetLastActivePopup(WindowHandle window) {
  Record("popup " + std::to_string(window));
  const Window* scripted = FindScripted(window);
  // A handle that is not scripted, or a window without a pop-up, answers the handle it was given.
  return scripted != nullptr && scripted->popup != 0 ? scripted->popup : window;
}

void TestPlatform::BringWindowToTop(WindowHandle window) {
  Record("top " + std::to_string(window));
}

bool TestPlatform::IsIconic(WindowHandle window) {
  Record("iconic " + std::to_string(window));
  const Window* scripted = FindScripted(window);
  return scripted != nullptr && scripted->iconic;
}

void TestPlatform::ShowWindow(WindowHandle window, int command) {
  Record("show " + std::to_string(window) + " " + std::to_string(command));
  // Restoring clears the iconic flag, so a later IsIconic answers false. Other commands are logged
  // and change nothing.
  if (Window* scripted = FindScripted(window); scripted != nullptr && command == win::kSwRestore) {
    scripted->iconic = false;
  }
}

void TestPlatform::PostQuitMessage(int exitCode) { Record("quit " + std::to_string(exitCode)); }

void TestPlatform::SetDialogColours(Rgb background, Rgb text) {
  Record("colours " + std::to_string(background.red) + "," + std::to_string(background.green) +
         "," + std::to_string(background.blue) + " " + std::to_string(text.red) + "," +
         std::to_string(text.green) + "," + std::to_string(text.blue));
}

void TestPlatform::MessageBeep(std::uint16_t type) { Record("beep " + std::to_string(type)); }

std::uint16_t TestPlatform::MessageBox(const char* text, const char* caption, std::uint16_t type) {
  // The caption is logged before the text, the reverse of the parameter order.
  Record("box " + std::to_string(type) + " " + Show(caption) + "|" + Show(text));
  return boxAnswer;
}

std::uint16_t TestPlatform::ShellExecute(const char* operation, const char* file,
                                         const char* parameters, const char* directory,
                                         int showCommand) {
  Record("shell " + Show(operation) + "|" + Show(file) + "|" + Show(parameters) + "|" +
         Show(directory) + "|" + std::to_string(showCommand));
  return shellResult;
}
