// The box modes and the transcript (platform/automation.cpp) over a scripted
// system platform that records what reaches the system.
#include "platform/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "app/fatal_texts.h"
#include "cp932/cp932.h"
#include "platform/program_entry.h"
#include "platform/terminal_text.h"
#include "res/string_table.h"

namespace {

std::string Table(std::uint16_t id) {
  const StringTableEntry* entry = FindStringTableEntry(id);
  return entry != nullptr ? std::string(entry->text, entry->length) : std::string();
}

// The scripted system's conversion to UTF-8: the texts the tests show,
// spelled out; ASCII as it is; any other byte U+FFFD, as a real system
// writes a byte that does not decode. Tests check that the layer passes on
// what the system converted, not the conversion itself.
std::string FakeUtf8(std::string_view text) {
  // Whole texts are matched before the byte loop, which knows just three character pairs and would
  // turn the other double-byte characters into U+FFFD.
  if (text == Table(57344))
    return "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97";
  if (text == Table(1024)) return "\xE3\x81\x93\xE3\x81\xAE\xE3\x82\xB5\xE3\x83\x96 PROGRAM-1024";
  // Keyed by both bytes of a character. A further double-byte character in a test needs its pair
  // added here, or it comes out as replacement marks.
  const std::map<std::string_view, const char*> pairs = {
      {"\x8F\x88", "\xE5\x87\xA6"}, {"\x97\x9D", "\xE7\x90\x86"}, {"\x95\x5C", "\xE8\xA1\xA8"}};
  std::string out;
  // Takes one byte per round, or two for a known pair: "\x8F\x88\x97\x9D" matches at 0 and at 2. A
  // lone "\x83" matches no pair and gives a single U+FFFD.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i];
    } else if (auto pair = pairs.find(text.substr(i, 2)); pair != pairs.end()) {
      out += pair->second;
      // Steps over the trail byte, which can look like ASCII: in "\x95\x5C" it is a backslash and
      // would otherwise be written a second time.
      ++i;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

// The process id of every scripted run.
constexpr std::uint32_t kPid = 4321;
// What ends every line of a scripted run.
const std::string kPidEnd = ",\"pid\":4321}";

// Tests set the script fields directly and read the record fields afterwards. Overrides that
// matter to the tests log themselves in `calls`, in the order they arrive; the others answer with
// a fixed or neutral value and leave no trace. The call counters are private and run for the
// object's lifetime, so a new scenario needs a new object.
class FakeSystem : public SystemPlatform {
 public:
  // --- the script ------------------------------------------------------------
  std::map<std::string, std::string> environment;
  // Whether there is a display at the start; losing it during the run is kept apart in
  // displayLost.
  bool display = true;
  int boxesShown = -1;              // boxes shown on the display before one is not (-1: all)
  bool displayGoesWithBox = false;  // the box that is not shown takes the display with it
  // Set by MessageBox when a box is not shown, and read by DisplayAvailable from then on.
  bool displayLost = false;
  bool terminal = false;
  // With 3, the first two calls answer false and the third true. The default 0 lets the first call
  // answer true already.
  int existsAfter = 0;  // FileExists answers true from this call on (counting from 1)
  bool transcriptWritable = true;
  bool forwardSent = true;                      // BringWindowToTop reaches the window system
  std::map<std::string, WindowHandle> windows;  // title (code page 932) -> handle
  std::uint16_t shellResult = 42;
  std::string commandLine;
  // 0 means no failure, because the counter is already 1 at the first conversion.
  int failConversionAt = 0;      // that ToUtf8 call (counting from 1) raises std::bad_alloc
  std::string failWithBadAlloc;  // "module" or "shell": that call raises std::bad_alloc

  // --- the record --------------------------------------------------------------
  std::vector<std::string> calls;
  // Path to the lines appended to it, without line ends. A path appears here with its first
  // accepted line.
  std::map<std::string, std::vector<std::string>> files;
  int displayQuestions = 0;

  // Returns a copy, so a test may remove lines from it. A transcript that got no line and one that
  // was not asked for both come back empty.
  std::vector<std::string> Transcript() const {
    const auto found = files.find("/run/transcript.jsonl");
    return found != files.end() ? found->second : std::vector<std::string>{};
  }

  // --- SystemPlatform ----------------------------------------------------------
  std::string ToUtf8(std::string_view cp932) override {
    // Fails on that one call alone; conversions after it work again, which lets the report of the
    // failure itself be converted.
    if (++conversions_ == failConversionAt) throw std::bad_alloc();
    return FakeUtf8(cp932);
  }
  std::uint32_t ProcessId() override { return kPid; }
  // Keeps unset (nullopt) apart from set to an empty string, so that tests can cover both.
  std::optional<std::string> Environment(const char* name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  // A refused line is dropped without a trace in the record; tests see the loss through what the
  // layer then writes to standard error.
  bool AppendLine(const std::string& path, const std::string& line) override {
    if (!transcriptWritable) return false;
    files[path].push_back(line);
    return true;
  }
  bool FileExists(const std::string& path) override {
    calls.push_back("exists " + path);
    // The counter moves on for any path, so existsAfter counts questions and not files.
    return ++existsCalls_ >= existsAfter;
  }
  void Sleep(int milliseconds) override {
    calls.push_back("sleep " + std::to_string(milliseconds));
  }
  bool DisplayAvailable() override {
    // Counted but not logged in `calls`, so the expected call lists stay free of it.
    ++displayQuestions;
    return display && !displayLost;
  }
  void WriteError(const std::string& utf8) override { calls.push_back("stderr " + utf8); }
  bool InputIsTerminal() override { return terminal; }
  void WaitForEnter() override { calls.push_back("enter"); }
  bool BringingForwardSent() override { return forwardSent; }
  void HoldEndingSignals(bool hold) override {
    // The line count at the release shows whether the transcript line was written while the
    // signals were still held.
    calls.push_back(hold ? "hold" : "release, " + std::to_string(Transcript().size()) + " lines");
  }

  // --- Platform ----------------------------------------------------------------
  bool IsLeadByte(unsigned char byte) override { return cp932::IsLeadByte(byte); }
  int LoadString(std::uint16_t id, char* buffer, int size) override {
    const std::string text = Table(id);
    // Leaves a place for the terminating NUL; a longer text is cut to size - 1 bytes. The returned
    // count excludes the NUL.
    const int count = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
  }
  int GetModuleFileName(std::uint16_t, char* buffer, int size) override {
    if (failWithBadAlloc == "module") throw std::bad_alloc();
    return LoadInto("C:\\APP\\PROG.EXE", buffer, size);
  }
  std::uint16_t PreviousInstance() override { return 0; }
  CommandLineStatus CommandLine(const char*& text) override {
    // Points into the member, so the text stays valid while the fake lives and commandLine is not
    // changed.
    text = commandLine.c_str();
    return CommandLineStatus::held;
  }
  void SetErrorMode(std::uint16_t) override {}
  // The profile reads hand back the caller's default, as if no entry existed, and the writes
  // answer 0. Runs therefore do not depend on any settings of the machine.
  int GetPrivateProfileString(const char*, const char*, const char* defaultText, char* buffer,
                              int size, const char*) override {
    return LoadInto(defaultText, buffer, size);
  }
  std::uint32_t GetPrivateProfileInt(const char*, const char*, int defaultValue,
                                     const char*) override {
    return static_cast<std::uint32_t>(defaultValue);
  }
  int WritePrivateProfileString(const char*, const char*, const char*, const char*) override {
    return 0;
  }
  int GetProfileString(const char*, const char*, const char* defaultText, char* buffer,
                       int size) override {
    return LoadInto(defaultText, buffer, size);
  }
  std::uint32_t GetProfileInt(const char*, const char*, int defaultValue) override {
    return static_cast<std::uint32_t>(defaultValue);
  }
  int WriteProfileString(const char*, const char*, const char*) override { return 0; }
  // Matches the exact bytes of the title, and answers 0 when no such window is scripted.
  WindowHandle FindWindow(const char* title) override {
    calls.push_back(std::string("find ") + title);
    const auto found = windows.find(title);
    return found != windows.end() ? found->second : 0;
  }
  // The window itself is the answer when it has no pop-up; tests that want a pop-up pass a second
  // handle to BringWindowToTop.
  WindowHandle GetLastActivePopup(WindowHandle window) override { return window; }
  void BringWindowToTop(WindowHandle window) override {
    calls.push_back("top " + std::to_string(window));
  }
  bool IsIconic(WindowHandle) override { return false; }
  void ShowWindow(WindowHandle, int) override {}
  void PostQuitMessage(int) override {}
  void SetDialogColours(Rgb, Rgb) override {}
  void MessageBeep(std::uint16_t type) override { calls.push_back("beep " + std::to_string(type)); }
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override {
    // Logged before the outcome is decided, so a box that is then not shown still appears as an
    // attempt.
    calls.push_back("box " + std::to_string(type) + " " + caption + "|" + text);
    // Reached at once with boxesShown 0; with 1, the first box is shown and counts down, and the
    // second comes here.
    if (boxesShown == 0) {
      displayLost = displayGoesWithBox;
      return 0;
    }
    // A negative value is left alone, so -1 does not run out.
    if (boxesShown > 0) --boxesShown;
    return win::kIdOk;
  }
  std::uint16_t ShellExecute(const char*, const char* file, const char* parameters,
                             const char* directory, int showCommand) override {
    // Raised before the call is logged: a start that fails this way leaves no "shell" entry in the
    // record.
    if (failWithBadAlloc == "shell") throw std::bad_alloc();
    // A null pointer is spelled "<null>" so that the log tells it from an empty string, which
    // leaves nothing between the bars.
    calls.push_back(std::string("shell ") + file + "|" + (parameters ? parameters : "<null>") +
                    "|" + (directory ? directory : "<null>") + "|" + std::to_string(showCommand));
    return shellResult;
  }

 private:
  // Copies at most size - 1 bytes, adds the NUL and returns the count without it.
  // "C:\APP\PROG.EXE" has 15 characters: a buffer of 8 gets "C:\APP\" and the answer is 7. With no
  // room at all the buffer is not touched.
  static int LoadInto(const char* text, char* buffer, int size) {
    if (size <= 0) return 0;
    const int count = std::min(static_cast<int>(std::strlen(text)), size - 1);
    std::memcpy(buffer, text, static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
  }
  int existsCalls_ = 0;
  int conversions_ = 0;
};

// The end line of a run with `code`; a fault-injection build adds the count
// of text allocations, which depends on what ran before.
void ExpectExitLine(const std::string& line, int code) {
  // Stops before the comma or brace that follows the code, since what comes next depends on the
  // build.
  const std::string start = "{\"event\":\"exit\",\"code\":" + std::to_string(code);
#ifdef NVKEYCTL_FAULT_INJECTION
  // rfind with position 0 can match at the start alone, so this is a prefix test. The count
  // between prefix and ending is left unchecked.
  EXPECT_EQ(line.rfind(start + ",\"allocations\":", 0), 0u) << line;
  EXPECT_TRUE(line.ends_with(kPidEnd)) << line;
#else
  EXPECT_EQ(line, start + kPidEnd);
#endif
}

const std::string kTitle = Table(57344);  // the application title, code page 932
// Has to stay the same as the text FakeUtf8 returns for the title, or the expectations built from
// it fail.
const std::string kTitleUtf8 =
    "NORVELLA \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97";
// The transcript's lines of the memory fatal report.
std::vector<std::string> FatalMemoryLines() {
  // A fatal report is a beep and then a box, both of type 4112. That is 4096 + 16, and the icon
  // test below shows that it gets the same "stop" as 16. The message goes through JsonEscape
  // because the transcript holds it in escaped form.
  return {R"({"event":"beep","type":4112)" + kPidEnd,
          R"({"event":"box","type":4112,"caption":")" + kTitleUtf8 + R"(","text":")" +
              JsonEscape(FakeUtf8(FatalText(fatal_kind::kOutOfMemory))) + "\"" + kPidEnd};
}

// Mixes double-byte characters with the characters JSON must escape, so one text serves both the
// terminal and the transcript tests.
const std::string kText =
    "\x8F\x88\x97\x9D\n\"q\" \\ end";  // 処理, a line feed, quotes, a backslash

// The line on standard error for a value of NVKEYCTL_BOXES that is none of
// the forms, `shown` as the terminal shows it.
std::string Mistake(const std::string& shown) {
  return "stderr nvkeyctl: NVKEYCTL_BOXES=" + shown +
         " is none of gui, tty, none, file:PATH, auto; boxes are shown as in tty\n";
}

// Plays one beep and one box of type 48 per row and compares the complete call list, so an extra
// call fails as surely as a missing one.
TEST(BoxModes, EachModeShowsAndWaitsAsItSays) {
  struct Row {
    std::optional<std::string> boxes;  // NVKEYCTL_BOXES; nullopt: unset
    bool display;
    bool terminal;
    std::vector<std::string> calls;  // what reaches the system for a beep and a box
  };
  // What the terminal gets is UTF-8, with the caption and icon word on a line of their own; the
  // box for the display below keeps the code page 932 bytes unconverted.
  const std::string shownTty =
      "stderr " + kTitleUtf8 + " [exclamation]\n\xE5\x87\xA6\xE7\x90\x86\n\"q\" \\ end\n";
  const std::string guiBox = "box 48 " + kTitle + "|" + kText;
  const std::vector<Row> rows = {
      {"gui", true, false, {"beep 48", guiBox}},
      {"gui", false, false, {"stderr \a", shownTty}},
      {"tty", true, false, {"stderr \a", shownTty}},
      {"tty", true, true, {"stderr \a", shownTty + "[OK: press Enter] ", "enter"}},
      {"none", true, true, {}},
      {"file:/run/ok",
       true,
       false,
       {"exists /run/ok", "sleep 50", "exists /run/ok", "sleep 50", "exists /run/ok"}},
      {"auto", true, false, {"beep 48", guiBox}},
      {"auto", false, false, {"stderr \a", shownTty}},
      {std::nullopt, true, false, {"beep 48", guiBox}},
      {std::nullopt, false, false, {"stderr \a", shownTty}},
      {"", false, false, {"stderr \a", shownTty}},
      // Any other value is a mistake, said once; boxes are then as in tty
      // (names are exact), even where a display could show them.
      {"GUI", true, false, {Mistake("GUI"), "stderr \a", shownTty}},
      {"non", true, true, {Mistake("non"), "stderr \a", shownTty + "[OK: press Enter] ", "enter"}},
      {"file:", true, false, {Mistake("file:"), "stderr \a", shownTty}},
      {"\x1b[2J", false, false, {Mistake("^[[2J"), "stderr \a", shownTty}},
  };
  for (const Row& row : rows) {
    FakeSystem system;
    // A row with nullopt leaves the variable out altogether, while the row with "" sets it empty.
    if (row.boxes) system.environment["NVKEYCTL_BOXES"] = *row.boxes;
    system.display = row.display;
    system.terminal = row.terminal;
    // Makes the file appear at the third look. The file: row thus expects three questions with two
    // sleeps of 50 between them, and no sleep after the last. Rows of other modes do not ask for a
    // file.
    system.existsAfter = 3;
    AutomatedPlatform platform(system);
    platform.MessageBeep(48);
    // The answer is OK in all modes, including none, where nobody was asked.
    EXPECT_EQ(platform.MessageBox(kText.c_str(), kTitle.c_str(), 48), win::kIdOk);
    EXPECT_EQ(system.calls, row.calls)
        << "NVKEYCTL_BOXES=" << row.boxes.value_or("<unset>") << " display " << row.display;
  }
}

// A gui box the system could not show is written as a terminal box; the
// boxes after it go back to the display unless the display went with it.
TEST(BoxModes, ABoxNotShownOnTheDisplayIsAskedAtTheTerminal) {
  // Text and caption are passed straight to the display, so the expected entry uses the
  // unconverted title.
  const std::string guiBox = "box 48 " + kTitle + "|t";
  const std::string shownTty = "stderr " + kTitleUtf8 + " [exclamation]\nt\n";
  struct Row {
    bool displayGoes;
    std::vector<std::string> calls;  // for two beeps and boxes, the first not shown
  };
  const std::vector<Row> rows = {
      {false, {"beep 48", guiBox, shownTty, "beep 48", guiBox}},
      {true, {"beep 48", guiBox, shownTty, "stderr \a", shownTty}},
  };
  for (const Row& row : rows) {
    FakeSystem system;
    system.environment["NVKEYCTL_BOXES"] = "gui";
    // The first box is logged but answers 0, which is what sends it to the terminal.
    system.boxesShown = 0;
    system.displayGoesWithBox = row.displayGoes;
    AutomatedPlatform platform(system);
    for (int box = 0; box < 2; ++box) {
      platform.MessageBeep(48);
      EXPECT_EQ(platform.MessageBox("t", kTitle.c_str(), 48), win::kIdOk);
      // Lets the second box be shown if the display is asked again. Whether it is asked depends on
      // displayLost: in the second row the display is gone, so beep and box both go to the
      // terminal.
      system.boxesShown = -1;
    }
    EXPECT_EQ(system.calls, row.calls) << "display goes: " << row.displayGoes;
  }
}

TEST(BoxModes, TheTerminalShowsControlCharactersAndNeverSendsThem) {
  // A control byte is shown as ^ and the character 0x40 away: ESC, 0x1B, becomes ^[ (0x5B), and
  // 0x7F becomes ^? (0x3F). Line feed and tab pass unchanged, but a carriage return is shown. The
  // row with the NUL needs its length of 3 spelled out.
  const std::pair<std::string, std::string> rows[] = {
      {"a\nb\tc", "a\nb\tc"},
      {"\x1b]0;TITLE\a", "^[]0;TITLE^G"},
      {"\x1b[2J\r", "^[[2J^M"},
      {std::string("\0\x1f\x7f", 3), "^@^_^?"},
      {"\xC2\x85\xC2\x9F\xC2\xA0", "<U+0085><U+009F>\xC2\xA0"},  // NEL, APC; NBSP is no control
      {"\xC2", "\xC2"},
      {"\xE5\x87\xA6", "\xE5\x87\xA6"},
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(TerminalText(text), shown);

  // The transcript keeps the exact text; the terminal gets it shown.
  FakeSystem system;
  system.environment["NVKEYCTL_BOXES"] = "tty";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  AutomatedPlatform platform(system);
  platform.MessageBox("\x1b[2J", "caption\x07", 64);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"stderr caption^G [information]\n^[[2J\n"}));
  EXPECT_EQ(
      system.Transcript(),
      (std::vector<std::string>{
          R"({"event":"box","type":64,"caption":"caption\u0007","text":"\u001b[2J")" + kPidEnd}));
}

TEST(BoxModes, TheTerminalNamesTheIcon) {
  // The last row adds 4096 to 16 and still expects "stop", so the icon has to be picked from part
  // of the type and not from the whole number.
  const std::pair<std::uint16_t, const char*> rows[] = {
      {0, "no icon"},      {16, "stop"},        {32, "question"},
      {48, "exclamation"}, {64, "information"}, {4112, "stop"},
  };
  for (const auto& [type, words] : rows) {
    FakeSystem system;
    system.environment["NVKEYCTL_BOXES"] = "tty";
    AutomatedPlatform platform(system);
    platform.MessageBox("text", "caption", type);
    // Fatal, because the next line indexes the list. A box alone makes one call: the bell belongs
    // to MessageBeep.
    ASSERT_EQ(system.calls.size(), 1u);
    EXPECT_EQ(system.calls[0], std::string("stderr caption [") + words + "]\ntext\n") << type;
  }
}

// NVKEYCTL_BOXES is not set, so the mode is auto. Finding a window and starting a program must not
// ask about the display; the first beep does, and the two boxes reuse its answer.
TEST(BoxModes, AutoIsDecidedOnceAtTheFirstBoxOrSound) {
  FakeSystem system;
  AutomatedPlatform platform(system);
  EXPECT_EQ(system.displayQuestions, 0);
  platform.FindWindow("NVKeyCtl");
  platform.ShellExecute(nullptr, "a", "", "", 5);
  EXPECT_EQ(system.displayQuestions, 0);
  platform.MessageBeep(48);
  platform.MessageBox("a", "b", 48);
  platform.MessageBox("a", "b", 64);
  EXPECT_EQ(system.displayQuestions, 1);
  // The decided mode replaces auto: Mode() reports gui, since the fake has a display by default.
  EXPECT_EQ(platform.Mode(), AutomatedPlatform::BoxMode::gui);
}

TEST(Transcript, AWindowIsRecordedAsBroughtForwardOnlyOnceItsRequestsWentOut) {
  FakeSystem system;
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  system.windows["NVKeyCtl"] = 7;
  system.forwardSent = false;
  AutomatedPlatform platform(system);
  // The later line names the window by the title given here; BringWindowToTop itself gets just the
  // handle.
  ASSERT_EQ(platform.FindWindow("NVKeyCtl"), 7u);
  platform.BringWindowToTop(7);
  // An attempt that did not get out writes nothing and must not use up the window's one line, or
  // the second attempt would go unrecorded.
  EXPECT_TRUE(system.Transcript().empty());
  // Sent the next time (the pop-up brought after it is the same window).
  system.forwardSent = true;
  platform.BringWindowToTop(7);
  EXPECT_EQ(system.Transcript(),
            std::vector<std::string>{R"({"event":"activate","title":"NVKeyCtl")" + kPidEnd});
}

// Reads the order from one list: a start counts as covered when its "shell" entry lies between
// "hold" and "release" and the release already sees the new line.
TEST(Transcript, NoEndingSignalComesBetweenAStartAndItsLine) {
  // A start that works, one that fails, and one that runs out of memory:
  // each within one hold, let go once its line (if any) is written.
  FakeSystem system;
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  AutomatedPlatform platform(system);
  platform.ShellExecute(nullptr, "setup.sh", "", "", 5);
  // A start that fails with a result is still an event, so the count at the release rises from 1
  // to 2.
  system.shellResult = 2;
  platform.ShellExecute(nullptr, "missing.sh", "", "", 5);
  system.failWithBadAlloc = "shell";
  // The exception has to reach the caller, and the release must still happen on the way out. No
  // line is added, so the count stays at 2.
  EXPECT_THROW(platform.ShellExecute(nullptr, "setup.sh", "", "", 5), std::bad_alloc);
  EXPECT_EQ(system.calls,
            (std::vector<std::string>{"hold", "shell setup.sh|||5", "release, 1 lines", "hold",
                                      "shell missing.sh|||5", "release, 2 lines", "hold",
                                      "release, 2 lines"}));
}

// Twelve calls give eight lines: the two searches write none, and the three calls to bring a
// window forward share one. Mode none shows nothing, yet its beeps and boxes are recorded.
TEST(Transcript, EveryEventIsOneJsonLineInOrder) {
  FakeSystem system;
  system.environment["NVKEYCTL_BOXES"] = "none";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  system.windows[kTitle] = 7;
  // A result that differs from the fake's default, so the launch lines prove that they carry what
  // the system answered.
  system.shellResult = 31;
  AutomatedPlatform platform(system);

  EXPECT_EQ(platform.FindWindow("NVKeyCtl"), 0u);
  EXPECT_EQ(platform.FindWindow(kTitle.c_str()), 7u);
  platform.MessageBeep(48);
  platform.BringWindowToTop(7);
  // 9 was not returned by any search, so there is no title to record for it.
  platform.BringWindowToTop(9);  // its pop-up: no second line
  platform.BringWindowToTop(7);
  platform.MessageBeep(4112);
  platform.MessageBox(kText.c_str(), kTitle.c_str(), 4112);
  // The trail byte of "\x95\x5C" is a backslash byte. It must be converted as part of its
  // character before JSON escaping, or the escape would split the character.
  platform.ShellExecute(nullptr, "\\\x95\x5C\\setup.sh", "/S \"a b\"", "\\\x95\x5C", 5);
  // Null parameters and directory are recorded as empty strings, so the line keeps the same
  // fields.
  platform.ShellExecute(nullptr, "x", nullptr, nullptr, 5);
  platform.MessageBox("\x83", "\x80", 64);  // bytes that do not decode
  platform.RecordExit(0);

  const std::vector<std::string> transcript = system.Transcript();
  // Fatal, because the checks below index the lines up to 7.
  ASSERT_EQ(transcript.size(), 8u);
  EXPECT_EQ(transcript[0], R"({"event":"beep","type":48)" + kPidEnd);
  EXPECT_EQ(transcript[1], R"({"event":"activate","title":")" + kTitleUtf8 + R"(")" + kPidEnd);
  EXPECT_EQ(transcript[2], R"({"event":"beep","type":4112)" + kPidEnd);
  EXPECT_EQ(transcript[3], R"({"event":"box","type":4112,"caption":")" + kTitleUtf8 +
                               R"(","text":")"
                               "\xE5\x87\xA6\xE7\x90\x86"
                               R"(\n\"q\" \\ end")" +
                               kPidEnd);
  // The literal is split because a raw string does not interpret \x escapes; the UTF-8 bytes sit
  // in ordinary literals between the raw parts.
  EXPECT_EQ(transcript[4], R"({"event":"launch","file":"\\)"
                           "\xE8\xA1\xA8"
                           R"(\\setup.sh","parameters":"/S \"a b\"","directory":"\\)"
                           "\xE8\xA1\xA8"
                           R"(","show":5,"result":31)" +
                               kPidEnd);
  EXPECT_EQ(transcript[5],
            R"({"event":"launch","file":"x","parameters":"","directory":"","show":5,"result":31)" +
                kPidEnd);
  EXPECT_EQ(transcript[6], R"({"event":"box","type":64,"caption":")"
                           "\xEF\xBF\xBD"
                           R"(","text":")"
                           "\xEF\xBF\xBD"
                           R"(")" +
                               kPidEnd);
  ExpectExitLine(transcript[7], 0);
}

TEST(Transcript, ControlCharactersAreEscaped) {
  EXPECT_EQ(JsonEscape(std::string("a\tb\rc\x01\x1f\x7f", 8)), "a\\tb\\rc\\u0001\\u001f\\u007f");
  EXPECT_EQ(JsonEscape("\xE5\x87\xA6"), "\xE5\x87\xA6");
}

TEST(Transcript, EachLineIsWrittenBeforeTheSystemActs) {
  // The box's line must be in the file before the box waits, and the sound
  // comes before the box.
  struct Recorder : FakeSystem {
    // Logs the number of lines before handing on to the base class, so the count is the one at the
    // moment the system is called.
    std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override {
      calls.push_back("lines at box: " + std::to_string(Transcript().size()));
      return FakeSystem::MessageBox(text, caption, type);
    }
    void MessageBeep(std::uint16_t type) override {
      calls.push_back("lines at beep: " + std::to_string(Transcript().size()));
      FakeSystem::MessageBeep(type);
    }
  };
  Recorder system;
  system.environment["NVKEYCTL_BOXES"] = "gui";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  AutomatedPlatform platform(system);
  platform.MessageBeep(64);
  platform.MessageBox("t", "c", 64);
  // The beep finds its own line already written, and the box finds two: the beep's and its own.
  EXPECT_EQ(system.calls, (std::vector<std::string>{"lines at beep: 1", "beep 64",
                                                    "lines at box: 2", "box 64 c|t"}));
}

TEST(Transcript, AMissingOrUnwritableTranscriptChangesNothing) {
  // Runs once with the variable unset and once with it empty; both mean that no transcript is
  // wanted.
  for (const bool set : {false, true}) {
    FakeSystem system;
    system.environment["NVKEYCTL_BOXES"] = "gui";
    if (set) system.environment["NVKEYCTL_TRANSCRIPT"] = "";
    AutomatedPlatform platform(system);
    platform.MessageBox("t", "c", 48);
    platform.RecordExit(0);
    // Looks at all paths, so a line appended under an empty path would be caught as well.
    EXPECT_TRUE(system.files.empty());
    EXPECT_EQ(system.calls, std::vector<std::string>{"box 48 c|t"});
  }
  FakeSystem system;
  system.environment["NVKEYCTL_BOXES"] = "gui";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  // The beep, the box, the launch and the exit each lose their line, but the list below allows a
  // single notice. It comes before "beep 48" because the line is tried before the system acts.
  system.transcriptWritable = false;
  AutomatedPlatform platform(system);
  platform.MessageBeep(48);
  EXPECT_EQ(platform.MessageBox("t", "c", 48), win::kIdOk);
  // 42 is the fake's scripted result: losing the transcript must not change what the caller gets.
  EXPECT_EQ(platform.ShellExecute(nullptr, "f", "", "", 5), 42);
  platform.RecordExit(0);
  // Said once, at the first line lost; the run goes on as without it.
  EXPECT_EQ(system.calls, (std::vector<std::string>{
                              "stderr nvkeyctl: NVKEYCTL_TRANSCRIPT=/run/transcript.jsonl: cannot "
                              "be opened or written; the lines of this run that it cannot take "
                              "are lost\n",
                              "beep 48", "box 48 c|t", "hold", "shell f|||5", "release, 0 lines"}));
}

TEST(Transcript, AWholeRunEndsWithTheExitLine) {
  FakeSystem system;
  system.environment["NVKEYCTL_BOXES"] = "none";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  system.commandLine = "";
  // An empty command line leads to the box with text 1024, and the exit line has to come after it
  // as the last of three.
  EXPECT_EQ(RunProgram(system), 0);
  const std::vector<std::string> transcript = system.Transcript();
  ASSERT_EQ(transcript.size(), 3u);
  EXPECT_EQ(transcript[0], R"({"event":"beep","type":48)" + kPidEnd);
  EXPECT_EQ(transcript[1], R"({"event":"box","type":48,"caption":")" + kTitleUtf8 +
                               R"(","text":")" + FakeUtf8(Table(1024)) + R"(")" + kPidEnd);
  ExpectExitLine(transcript[2], 0);
}

// A std::bad_alloc from a system call during the run is memory exhaustion:
// one fatal box, the end line, and nothing started after it.
TEST(MemoryExhaustion, ABadAllocFromASystemCallGivesOneFatalBoxAndStartsNothing) {
  // The two calls fail at different points of a run, and both must end in the same report. The
  // command line has to carry the run as far as ShellExecute, or the "shell" round would have
  // nothing to fail.
  for (const char* call : {"module", "shell"}) {
    SCOPED_TRACE(call);
    FakeSystem system;
    system.environment["NVKEYCTL_BOXES"] = "none";
    system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
    system.commandLine = "/iSETUP.EXE";
    system.failWithBadAlloc = call;
    EXPECT_EQ(RunProgram(system), 0);
    std::vector<std::string> transcript = system.Transcript();
    ASSERT_EQ(transcript.size(), 3u);
    // The exit line is checked and taken off separately, since a fault-injection build adds a
    // count to it that an exact comparison could not know.
    ExpectExitLine(transcript.back(), 0);
    transcript.pop_back();
    EXPECT_EQ(transcript, FatalMemoryLines());
    // In the "module" round a later start would succeed and be logged, so this is where it would
    // show. In the "shell" round the failing call itself is not logged.
    for (const std::string& line : system.calls) EXPECT_NE(line.rfind("shell ", 0), 0u) << line;
  }
}

// A box whose own conversion runs out of memory gives the same, in the
// transcript and on the terminal.
TEST(MemoryExhaustion, ABadAllocInABoxsConversionGivesOneFatalBox) {
  FakeSystem system;
  system.environment["NVKEYCTL_BOXES"] = "none";
  system.environment["NVKEYCTL_TRANSCRIPT"] = "/run/transcript.jsonl";
  system.commandLine = "";  // message 1024
  // The beep needs no conversion, so the first one belongs to the box. That box leaves no line,
  // which makes four: its beep, the fatal beep, the fatal box and the exit.
  system.failConversionAt = 1;
  EXPECT_EQ(RunProgram(system), 0);
  std::vector<std::string> transcript = system.Transcript();
  ASSERT_EQ(transcript.size(), 4u);
  EXPECT_EQ(transcript[0], R"({"event":"beep","type":48)" + kPidEnd);
  ExpectExitLine(transcript.back(), 0);
  transcript.pop_back();
  // Drops the beep of the box that failed, leaving the fatal report alone for the comparison.
  transcript.erase(transcript.begin());
  EXPECT_EQ(transcript, FatalMemoryLines());

  // A fresh fake is needed because the first one's conversion counter has already passed 1.
  FakeSystem terminal;
  terminal.environment["NVKEYCTL_BOXES"] = "tty";
  terminal.commandLine = "";
  terminal.failConversionAt = 1;
  EXPECT_EQ(RunProgram(terminal), 0);
  std::vector<std::string> shown;
  for (const std::string& line : terminal.calls) {
    // Keeps the written boxes and leaves out the bells, which go to standard error too. One entry
    // must remain, so the failed box may not have written a part of itself.
    if (line.rfind("stderr ", 0) == 0 && line != "stderr \a") shown.push_back(line);
  }
  ASSERT_EQ(shown.size(), 1u);
  // The expected text passes through TerminalText as a whole, since any control characters in the
  // message would reach the terminal in their shown form.
  EXPECT_EQ(shown[0],
            "stderr " + TerminalText(kTitleUtf8 + " [stop]\n" +
                                     FakeUtf8(FatalText(fatal_kind::kOutOfMemory)) + "\n"));
}

}  // namespace
