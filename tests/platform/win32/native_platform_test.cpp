// The Windows platform against the real system (under Wine in CI): string
// resources, the module path, the instance mutex, the profile functions,
// windows of other programs, coloured message boxes, the shell and the
// services of the automation layer.
#include "platform/win32/native_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/cp932_text.h"
#include "res/string_table.h"
#include "tests/platform/win32/failing_allocation.h"
#include "tests/platform/win32/test_files.h"

namespace {

// The process id keeps runs at the same time apart, the tick count runs one after another. Two
// calls within one tick give the same text, so a test that needs several names at once adds a word
// of its own, such as "lower" and "upper".
std::wstring UniqueSuffix() {
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

// A folder of its own under the system's temporary folder, removed with its
// files at the end.
class TemporaryFolder {
 public:
  // GetTempPathW ends its answer with a backslash, so the folder's name is put right behind it.
  TemporaryFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"nvkeyctl-test-" + UniqueSuffix();
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // Files go first, since RemoveDirectoryW removes an empty folder and no other. A name that was
  // handed out but never created makes DeleteFileW fail, which does no harm.
  ~TemporaryFolder() {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(path_.c_str());
  }
  // The full path of `name` (UTF-16) in the folder.
  std::wstring File(const std::wstring& name) {
    // Records the name for the clean-up and creates nothing; the caller decides whether the file
    // comes to exist.
    files_.push_back(path_ + L"\\" + name);
    return files_.back();
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// Replaces a file that is already there. It returns void because ASSERT_NE needs that; a failed
// assertion leaves this helper, not the test that called it.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// UTF-16LE with its byte-order mark: the profile functions read and write
// such a file in Unicode, whatever the system's ANSI code page.
std::string Utf16File(const std::wstring& text) {
  // Each unit is written low byte first: U+8868 becomes 68 88.
  std::string bytes = "\xFF\xFE";
  for (const wchar_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>((unit >> 8) & 0xFF);
  }
  return bytes;
}

// --- the string table --------------------------------------------------------

TEST(LoadString, ResourceHoldsTheCompiledInTableEntryForEntry) {
  Win32Platform platform;
  char buffer[256];
  int entries = 0;
  // An int counter, since a 16-bit one would wrap from 0xFFFF to 0 and the loop would not end.
  for (int id = 0; id <= 0xFFFF; ++id) {
    const auto tableId = static_cast<std::uint16_t>(id);
    const int length = platform.LoadString(tableId, buffer, static_cast<int>(sizeof buffer));
    const StringTableEntry* entry = FindStringTableEntry(tableId);
    // An id outside the table must give length 0 and still write the terminator, so that no text
    // of an earlier id is left in the buffer.
    if (entry == nullptr) {
      EXPECT_EQ(length, 0) << id;
      EXPECT_EQ(buffer[0], '\0') << id;
      continue;
    }
    ++entries;
    // Both strings are built with their lengths, so a zero byte within an entry would be compared
    // too.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)),
              std::string(entry->text, entry->length))
        << id;
  }
  // Without this, an empty table beside an empty resource would pass.
  EXPECT_GT(entries, 0);
}

// The size is the whole room, terminator included; the length expected is that of the text.
struct CutCase {
  const char* name;
  int size;
  const char* text;
};

class LoadStringCut : public ::testing::TestWithParam<CutCase> {};

// The application title, "NORVELLA " and six double-byte characters.
TEST_P(LoadStringCut, CutsTheTitleOnlyBetweenCharacters) {
  Win32Platform platform;
  char buffer[64];
  // Filled with x, so that a terminator found later was written by the call and was not there by
  // chance.
  std::memset(buffer, 'x', sizeof buffer);
  const int length = platform.LoadString(57344, buffer, GetParam().size);
  EXPECT_EQ(length, static_cast<int>(std::strlen(GetParam().text)));
  EXPECT_STREQ(buffer, GetParam().text);
}

// The title takes 9 + 6 * 2 = 21 bytes, 22 with its terminator. Room 11 leaves 10 bytes for text,
// which would split the first kana, so 9 remain. Room 21 leaves 20, which would split the last
// one, so 19 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStringCut,
    ::testing::Values(
        CutCase{"RoomForNothing", 1, ""}, CutCase{"RoomEndsInsideFirstKana", 11, "NORVELLA "},
        CutCase{"RoomForFirstKana", 12, "NORVELLA \x83\x5A"},
        CutCase{"RoomEndsInsideLastKana", 21, "NORVELLA \x83\x5A\x83\x62\x83\x67\x83\x41\x83\x62"},
        CutCase{"ExactRoom", 22, "NORVELLA \x83\x5A\x83\x62\x83\x67\x83\x41\x83\x62\x83\x76"}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// --- the program itself ------------------------------------------------------

TEST(ModuleFileName, WholePathOrNothing) {
  Win32Platform platform;
  char path[1024];
  // Instance 0 asks for the path of the running program itself.
  const int length = platform.GetModuleFileName(0, path, static_cast<int>(sizeof path));
  ASSERT_GT(length, 3);
  EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(path));
  EXPECT_EQ(std::string(path + 1, 2), ":\\");
  // The file name of this test program: it must change together with the name of the built
  // executable.
  const std::string name = "\\nvkeyctl_win32_tests.exe";
  // Keeps the pointer in the next comparison from going before the start of the buffer.
  ASSERT_GT(std::strlen(path), name.size());
  // Compared without regard to case, as file names are on Windows.
  EXPECT_EQ(lstrcmpiA(path + length - name.size(), name.c_str()), 0) << path;

  char exact[1024];
  // Room for the path and its terminator is just enough.
  EXPECT_EQ(platform.GetModuleFileName(0, exact, length + 1), length);
  EXPECT_STREQ(exact, path);

  char tooSmall[1024];
  std::memset(tooSmall, 'x', sizeof tooSmall);
  // With one byte less there is no room for the terminator: the answer is 0 and an empty string,
  // not a shortened path.
  EXPECT_EQ(platform.GetModuleFileName(0, tooSmall, length), 0);
  EXPECT_EQ(tooSmall[0], '\0');

  // 1 is the handle of no loaded module, so there is no path to give.
  EXPECT_EQ(platform.GetModuleFileName(1, exact, static_cast<int>(sizeof exact)), 0);
}

// The lock's name is derived from the program's path with case ignored, so two spellings of one
// path meet in the same mutex, and a path longer by one letter gets another.
TEST(InstanceLock, OnePerProgramFileWhateverTheCase) {
  const std::wstring suffix = UniqueSuffix();
  const std::wstring path = L"C:\\Catalog " + suffix + L"\\NVKEYCTL.EXE";
  const std::wstring lowerCase = L"c:\\catalog " + suffix + L"\\nvkeyctl.exe";
  const std::wstring name = InstanceLock::NameFor(path);
  EXPECT_EQ(name.rfind(L"Local\\nvkeyctl-", 0), 0u);
  // Sixteen characters follow the prefix in place of the path, whose backslashes a mutex name
  // could not hold.
  EXPECT_EQ(name.size(), std::wstring(L"Local\\nvkeyctl-").size() + 16);
  EXPECT_EQ(InstanceLock::NameFor(lowerCase), name);
  EXPECT_NE(InstanceLock::NameFor(path + L"X"), name);
  {
    // The three locks live until the end of this block; the check after it relies on their being
    // gone.
    InstanceLock first(path);
    EXPECT_FALSE(first.OtherCopyRunning());
    InstanceLock second(lowerCase);
    EXPECT_TRUE(second.OtherCopyRunning());
    InstanceLock otherFile(path + L"X");
    EXPECT_FALSE(otherFile.OtherCopyRunning());
  }
  // Once every copy has ended, the next one is the first again.
  InstanceLock again(path);
  EXPECT_FALSE(again.OtherCopyRunning());
}

// Both platforms live in one process, which is enough for the second to find the first. The first
// must still exist when the second is asked.
TEST(PreviousInstance, SecondCopyOfTheProgramSeesTheFirst) {
  Win32Platform first;
  Win32Platform second;
  EXPECT_EQ(second.PreviousInstance(), 1);
}

// --- profiles --------------------------------------------------------------

class PrivateProfile : public ::testing::Test {
 protected:
  // Runs before each test with a folder and file of its own, so entries written by one test are
  // not seen by the next.
  void SetUp() override {
    // [設定] 表示=日本語 / Debug=12abc / Other=x, in a UTF-16 file named 設定.ini.
    widePath_ = folder_.File(L"\x8A2D\x5B9A.ini");
    WriteBytes(widePath_, Utf16File(L"[\x8A2D\x5B9A]\r\n\x8868\x793A=\x65E5\x672C\x8A9E\r\n"
                                    L"Debug=12abc\r\nOther=x\r\n"));
    // The platform takes file names in code page 932, while the helpers that write and read the
    // file take UTF-16.
    path_ = win32::FromWide(widePath_);
  }
  const char* Path() const { return path_.c_str(); }

  Win32Platform platform_;
  TemporaryFolder folder_;
  std::wstring widePath_;
  std::string path_;
};

// Given as bytes, so they are code page 932 whatever the encoding of this source: 4, 4 and 6 bytes
// without their terminators.
constexpr char kSection[] = "\x90\xDD\x92\xE8";        // 設定
constexpr char kEntry[] = "\x95\x5C\x8E\xA6";          // 表示
constexpr char kValue[] = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語

TEST_F(PrivateProfile, ReadsCodePage932NamesAndValues) {
  char buffer[64];
  // Three double-byte characters make 6; the terminator is not counted.
  EXPECT_EQ(platform_.GetPrivateProfileString(kSection, kEntry, "", buffer, 64, Path()), 6);
  EXPECT_STREQ(buffer, kValue);
  // A missing entry gives the default, converted both ways.
  EXPECT_EQ(platform_.GetPrivateProfileString(kSection, "Missing", kEntry, buffer, 64, Path()), 4);
  EXPECT_STREQ(buffer, kEntry);
  // The number ends at the first character that is no digit, so 12abc reads as 12.
  EXPECT_EQ(platform_.GetPrivateProfileInt(kSection, "Debug", 7, Path()), 12u);
  EXPECT_EQ(platform_.GetPrivateProfileInt(kSection, "Missing", 7, Path()), 7u);
  // A section that does not exist gives the default as well, though another section has this
  // entry.
  EXPECT_EQ(platform_.GetPrivateProfileInt("SETTINGS", "Debug", 7, Path()), 7u);
}

struct ProfileCutCase {
  const char* name;
  int size;
  const char* text;
};

// Adds the parameter to the fixture through WithParamInterface, because TestWithParam would bring
// in a second ::testing::Test base.
class PrivateProfileCut : public PrivateProfile,
                          public ::testing::WithParamInterface<ProfileCutCase> {};

// The value must come back shortened to whole characters, with the length matching what was kept.
TEST_P(PrivateProfileCut, CutsOnlyBetweenCharacters) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  const int length =
      platform_.GetPrivateProfileString(kSection, kEntry, "", buffer, GetParam().size, Path());
  EXPECT_EQ(length, static_cast<int>(std::strlen(GetParam().text)));
  EXPECT_STREQ(buffer, GetParam().text);
}

// One byte of the size goes to the terminator. Size 4 leaves 3 bytes, one and a half characters,
// so 2 bytes remain; size 7 holds all 6.
INSTANTIATE_TEST_SUITE_P(Cases, PrivateProfileCut,
                         ::testing::Values(ProfileCutCase{"InsideFirst", 2, ""},
                                           ProfileCutCase{"First", 3, "\x93\xFA"},
                                           ProfileCutCase{"InsideSecond", 4, "\x93\xFA"},
                                           ProfileCutCase{"Whole", 7, kValue}),
                         [](const ::testing::TestParamInfo<ProfileCutCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(PrivateProfile, WritesAndDeletesEntries) {
  char buffer[64];
  const char newValue[] = "\x83\x5A\x83\x62\x83\x67";  // セット
  // Any answer but 0 means that the write succeeded.
  EXPECT_NE(platform_.WritePrivateProfileString(kSection, "New", newValue, Path()), 0);
  EXPECT_EQ(platform_.GetPrivateProfileString(kSection, "New", "", buffer, 64, Path()), 6);
  EXPECT_STREQ(buffer, newValue);

  // A null value deletes the entry.
  EXPECT_NE(platform_.WritePrivateProfileString(kSection, "Other", nullptr, Path()), 0);
  // Reading back the default shows that the entry is gone; an entry left with no value would give
  // an empty string.
  EXPECT_EQ(platform_.GetPrivateProfileString(kSection, "Other", "gone", buffer, 64, Path()), 4);
  EXPECT_STREQ(buffer, "gone");

  // The file stays UTF-16 and holds the new value as itself.
  const std::string bytes = test_files::ReadBytes(widePath_).value_or("");
  // substr(2) drops the byte-order mark, which stands at the start of the file and not before the
  // entry. A file that cannot be read counts as empty and fails the search.
  EXPECT_NE(bytes.find(Utf16File(L"New=\x30BB\x30C3\x30C8").substr(2)), std::string::npos);
}

// A null entry name asks for the names of the section's entries, in file order. Each name ends
// with a zero byte and one more closes the list.
TEST_F(PrivateProfile, ListsEntriesOfASection) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  const int length = platform_.GetPrivateProfileString(kSection, nullptr, "", buffer, 64, Path());
  const std::string expected = std::string(kEntry) + '\0' + "Debug" + '\0' + "Other" + '\0';
  // The length counts the zero byte of each name but not the closing one: 5 + 6 + 6 = 17.
  ASSERT_EQ(length, static_cast<int>(expected.size()));
  // Takes one byte more than the length, to see the closing zero byte; the buffer was filled with
  // x, so it must have been written.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length) + 1), expected + '\0');
}

// These calls write to the system-wide profile and not to a file of the test, hence a section name
// of its own and its removal at the end.
TEST(SystemProfile, WritesReadsAndDeletesASection) {
  Win32Platform platform;
  const std::string section = "nvkeyctl-test-" + win32::FromWide(UniqueSuffix());
  char buffer[64];
  ASSERT_NE(platform.WriteProfileString(section.c_str(), "Entry", "42"), 0);
  EXPECT_EQ(platform.GetProfileString(section.c_str(), "Entry", "", buffer, 64), 2);
  EXPECT_STREQ(buffer, "42");
  EXPECT_EQ(platform.GetProfileInt(section.c_str(), "Entry", 0), 42u);
  // A null entry deletes the whole section.
  EXPECT_NE(platform.WriteProfileString(section.c_str(), nullptr, nullptr), 0);
  // The default 5 differs from the 42 stored before, so it shows that the entry is gone.
  EXPECT_EQ(platform.GetProfileInt(section.c_str(), "Entry", 5), 5u);
}

// --- windows of other programs ---------------------------------------------

class TopLevelWindows : public ::testing::Test {
 protected:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // The class is not unregistered between tests. In a process that runs several of them, later
  // registrations fail and the first one goes on serving.
  void SetUp() override {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"NvKeyCtlTestWindow";
    RegisterClassW(&windowClass);
  }
  // Destroying an owner also destroys the window it owns. When the loop then comes to that popup,
  // DestroyWindow just fails.
  void TearDown() override {
    for (HWND window : windows_) DestroyWindow(window);
  }
  // Windows start hidden, as neither style has WS_VISIBLE. The answer is null if creation fails,
  // which callers must check; TearDown destroys the rest.
  HWND Create(const std::wstring& title, HWND owner = nullptr) {
    const DWORD style = owner != nullptr ? WS_POPUP | WS_CAPTION : WS_OVERLAPPEDWINDOW;
    HWND window = CreateWindowExW(0, L"NvKeyCtlTestWindow", title.c_str(), style, 10, 10, 200, 100,
                                  owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) windows_.push_back(window);
    return window;
  }
  // Converts a system handle to the platform's number, by way of an integer as wide as a pointer.
  static WindowHandle Handle(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
  }

  Win32Platform platform_;
  std::vector<HWND> windows_;
};

// A title matches as a whole and without regard to case: a title lacking its middle word or its
// last character finds nothing and gives 0.
TEST_F(TopLevelWindows, FoundByWholeTitleInCodePage932) {
  const std::wstring suffix = UniqueSuffix();
  HWND window = Create(L"NvKeyCtl \x8868\x793A " + suffix);
  ASSERT_NE(window, nullptr);
  const std::string title = "NvKeyCtl \x95\x5C\x8E\xA6 " + win32::FromWide(suffix);
  const std::string upper = "NVKEYCTL \x95\x5C\x8E\xA6 " + win32::FromWide(suffix);
  EXPECT_EQ(platform_.FindWindow(title.c_str()), Handle(window));
  EXPECT_EQ(platform_.FindWindow(upper.c_str()), Handle(window));
  EXPECT_EQ(platform_.FindWindow(("NvKeyCtl " + win32::FromWide(suffix)).c_str()), 0u);
  // The last byte is part of the number in the suffix, so cutting it off splits no double-byte
  // character.
  EXPECT_EQ(platform_.FindWindow(title.substr(0, title.size() - 1).c_str()), 0u);
}

TEST_F(TopLevelWindows, MinimisedWindowIsIconicUntilRestored) {
  HWND window = Create(L"nvkeyctl iconic " + UniqueSuffix());
  ASSERT_NE(window, nullptr);
  // Minimises the window without activating another state of it first; the window had not been
  // shown before.
  platform_.ShowWindow(Handle(window), SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(platform_.IsIconic(Handle(window)));
  platform_.ShowWindow(Handle(window), win::kSwRestore);
  EXPECT_FALSE(platform_.IsIconic(Handle(window)));
}

TEST_F(TopLevelWindows, LastActivePopupIsTheOwnedWindowLastActive) {
  HWND owner = Create(L"nvkeyctl owner " + UniqueSuffix());
  ASSERT_NE(owner, nullptr);
  // With no popup yet, the owner itself is the answer.
  EXPECT_EQ(platform_.GetLastActivePopup(Handle(owner)), Handle(owner));
  HWND popup = Create(L"nvkeyctl popup " + UniqueSuffix(), owner);
  ASSERT_NE(popup, nullptr);
  ShowWindow(owner, SW_SHOW);
  ShowWindow(popup, SW_SHOW);
  // The answer depends on which window was active last, so the popup is activated explicitly and
  // not just shown.
  SetActiveWindow(popup);
  EXPECT_EQ(platform_.GetLastActivePopup(Handle(owner)), Handle(popup));
}

TEST_F(TopLevelWindows, BroughtToTopAboveTheOthersAndActive) {
  HWND lower = Create(L"nvkeyctl lower " + UniqueSuffix());
  HWND upper = Create(L"nvkeyctl upper " + UniqueSuffix());
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  // The upper window is shown second and activated, so the lower one starts beneath it and the
  // call has something to change.
  ShowWindow(lower, SW_SHOWNOACTIVATE);
  ShowWindow(upper, SW_SHOW);
  platform_.BringWindowToTop(Handle(lower));
  // And it is the active window that has the foreground.
  EXPECT_EQ(GetForegroundWindow(), lower);
  // Walking the top-level windows from the top, `lower` now comes first.
  HWND first = nullptr;
  // Windows of other programs may lie in between; the walk passes over them and stops at the first
  // of the two.
  for (HWND window = GetTopWindow(nullptr); window != nullptr && first == nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == lower || window == upper) first = window;
  }
  EXPECT_EQ(first, lower);
}

// --- message boxes ---------------------------------------------------------

// What another thread sees of a shown box: the brush and colours that the
// box answers for its background and for its text.
struct BoxColours {
  bool found = false;
  // CLR_INVALID equals no RGB value, so a colour that was never fetched fails the comparison.
  COLORREF dialogBrush = CLR_INVALID;
  COLORREF staticBrush = CLR_INVALID;
  COLORREF staticText = CLR_INVALID;
  COLORREF staticBack = CLR_INVALID;
};

// The box answers a colour message with a brush handle. GetObjectW gives 0 if that is no valid
// object, for instance when the box answered 0, and the colour is then CLR_INVALID.
COLORREF BrushColour(LRESULT brush) {
  LOGBRUSH description = {};
  if (GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof description, &description) == 0) {
    return CLR_INVALID;
  }
  return description.lbColor;
}

// Waits for the box captioned `caption`, asks it for its colours, then
// presses OK.
void InspectAndClose(const std::wstring& caption, BoxColours& seen) {
  HWND box = nullptr;
  // Up to 600 tries with 50 ms between them, about 30 seconds; after that found stays false.
  for (int attempt = 0; attempt < 600 && box == nullptr; ++attempt) {
    // #32770 is the system's window class for dialogs, message boxes among them.
    box = FindWindowW(L"#32770", caption.c_str());
    if (box == nullptr) Sleep(50);
  }
  if (box == nullptr) return;
  seen.found = true;
  // A device context in memory is enough: the box sets its text and background colours on it, and
  // nothing is drawn.
  HDC context = CreateCompatibleDC(nullptr);
  // SendMessageW waits until the thread that shows the box has answered from its message loop.
  seen.dialogBrush = BrushColour(SendMessageW(
      box, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(box)));
  // 0xFFFF is the identifier of the text control in a message box.
  HWND text = GetDlgItem(box, 0xFFFF);
  seen.staticBrush = BrushColour(SendMessageW(
      box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(text)));
  // To be read after WM_CTLCOLORSTATIC, whose handling sets both colours on the context, and
  // before the context is deleted.
  seen.staticText = GetTextColor(context);
  seen.staticBack = GetBkColor(context);
  DeleteDC(context);
  // Posted, not sent, so this thread can end without waiting for the box to close.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST(MessageBox, EveryBoxShowsTheDialogColours) {
  Win32Platform platform;
  platform.SetDialogColours(Rgb{192, 192, 192}, Rgb{0, 0, 0});
  const COLORREF grey = RGB(192, 192, 192);
  // In all three types the bits that choose the buttons are zero, so each box has OK alone.
  for (const std::uint16_t type : {std::uint16_t{48}, std::uint16_t{64}, std::uint16_t{4112}}) {
    const std::wstring caption = L"nvkeyctl box " + std::to_wstring(type) + L" " + UniqueSuffix();
    BoxColours seen;
    // MessageBox holds its caller until the box is closed, so another thread must look at it and
    // close it. std::ref lets that thread fill this very object; the caption is copied.
    std::thread inspector(InspectAndClose, caption, std::ref(seen));
    const std::string text = "\x95\x5C\x8E\xA6";  // 表示
    const std::uint16_t answer =
        platform.MessageBox(text.c_str(), win32::FromWide(caption).c_str(), type);
    // Joined before the colours are read and before an assertion can leave the loop: destroying a
    // thread not yet joined would end the program.
    inspector.join();
    ASSERT_TRUE(seen.found) << type;
    EXPECT_EQ(answer, win::kIdOk) << type;
    EXPECT_EQ(seen.dialogBrush, grey) << type;
    EXPECT_EQ(seen.staticBrush, grey) << type;
    EXPECT_EQ(seen.staticBack, grey) << type;
    EXPECT_EQ(seen.staticText, RGB(0, 0, 0)) << type;
  }
}

// --- the shell ---------------------------------------------------------------

TEST(ShellExecute, AnswersTheShellsErrorNumbers) {
  Win32Platform platform;
  TemporaryFolder folder;
  const std::wstring unassociated = folder.File(L"DATA.XYZ");
  WriteBytes(unassociated, "data");
  const std::string missing = win32::FromWide(folder.File(L"MISSING.EXE"));
  // 2 is the shell's number for a file not found.
  EXPECT_EQ(platform.ShellExecute(nullptr, missing.c_str(), "", "", win::kSwShow), 2);
  // This file exists but its type has no program, which the shell reports as 31.
  EXPECT_EQ(
      platform.ShellExecute(nullptr, win32::FromWide(unassociated).c_str(), "", "", win::kSwShow),
      31);
}

// A file name or folder of `length` UTF-16 units: `base`, then a backslash
// and as many `x` as make up the rest.
std::wstring PathOfLength(const std::wstring& base, std::size_t length) {
  // The length must be greater than that of the base, or the unsigned subtraction wraps. For "C:"
  // and 260 it adds a backslash and 257 x.
  return base + L"\\" + std::wstring(length - base.size() - 1, L'x');
}

TEST(ShellExecute, RefusesAFileNameTheShellCannotHoldWithoutCallingIt) {
  Win32Platform platform;
  const std::string drive = "C:\\";
  for (const std::size_t length : {std::size_t{260}, std::size_t{1000}, std::size_t{5000}}) {
    // Three units of drive and four of ending leave 253 letters for a length of 260, the first
    // length that is refused.
    const std::string file = drive + std::string(length - drive.size() - 4, 'a') + ".EXE";
    ASSERT_EQ(file.size(), length);
    // The refusal uses the shell's own number for a file not found, so callers need no special
    // case.
    EXPECT_EQ(platform.ShellExecute(nullptr, file.c_str(), "", "C:", win::kSwShow), 2) << length;
  }
}

TEST(ShellExecute, RefusesAFolderTheShellCannotHoldWithoutCallingIt) {
  Win32Platform platform;
  for (const std::size_t length : {std::size_t{260}, std::size_t{1000}, std::size_t{5000}}) {
    const std::string directory = win32::FromWide(PathOfLength(L"C:", length));
    const std::string file = directory + "\\SETUP.EXE";
    // Here the file name is too long as well; the answer 3, path not found, shows that the folder
    // decides.
    EXPECT_EQ(platform.ShellExecute(nullptr, file.c_str(), "", directory.c_str(), win::kSwShow), 3)
        << length;
    EXPECT_EQ(platform.ShellExecute(nullptr, "SETUP.EXE", "", directory.c_str(), win::kSwShow), 3)
        << length;
  }
}

// The limit counts UTF-16 units, the terminator left out: 259 are held. A
// file that has no program for its type tells a call of the shell (31) from
// a refusal (2 or 3). Wine's shell finds no file whose name is longer than
// 255 units, so the file that shows the shell called is of that length; a
// folder that does not exist is no error to it beside a whole file name,
// so the folder is shown at 259.
TEST(ShellExecute, NamesJustUnderTheLimitGoToTheShell) {
  Win32Platform platform;
  TemporaryFolder folder;
  // 表示 and letters: two bytes each in code page 932, one unit each in
  // UTF-16.
  const std::wstring subfolder = folder.File(L"\x8868\x793A" + std::wstring(20, L'd'));
  // TemporaryFolder deletes files and its own folder but no folder inside, so this one is removed
  // at the end of the test.
  ASSERT_NE(CreateDirectoryW(subfolder.c_str(), nullptr), FALSE);
  // 251 units and the four of .XYZ make 255; the next name comes to 260, one more than the limit.
  const std::wstring found = PathOfLength(subfolder, 251) + L".XYZ";
  const std::wstring tooLong = PathOfLength(subfolder, 256) + L".XYZ";
  ASSERT_EQ(found.size(), 255u);
  ASSERT_EQ(tooLong.size(), 260u);
  // This prefix lifts the usual path length limit, so that the file of 260 units can be created at
  // all.
  const std::wstring extended = L"\\\\?\\";
  WriteBytes(extended + found, "data");
  WriteBytes(extended + tooLong, "data");
  const std::string foundName = win32::FromWide(found);
  const std::string heldFolder = win32::FromWide(PathOfLength(subfolder, 259));
  // 259 units but at least 261 bytes, because of the two kanji: a limit counted in bytes would
  // refuse this folder.
  ASSERT_GT(heldFolder.size(), 260u);

  EXPECT_EQ(platform.ShellExecute(nullptr, foundName.c_str(), "", "", win::kSwShow), 31);
  // The file exists, so 2 can come from its length alone.
  EXPECT_EQ(platform.ShellExecute(nullptr, win32::FromWide(tooLong).c_str(), "", "", win::kSwShow),
            2);
  EXPECT_EQ(platform.ShellExecute(nullptr, foundName.c_str(), "", heldFolder.c_str(), win::kSwShow),
            31);
  // One more letter brings the folder to 260 units, and the same file that gave 31 now gives 3.
  EXPECT_EQ(platform.ShellExecute(nullptr, foundName.c_str(), "", (heldFolder + "x").c_str(),
                                  win::kSwShow),
            3);
  // The files go before their folder, and that before the temporary folder, which could not be
  // removed while it held anything.
  DeleteFileW((extended + found).c_str());
  DeleteFileW((extended + tooLong).c_str());
  RemoveDirectoryW(subfolder.c_str());
}

// --- services of the automation layer ----------------------------------------

TEST(AutomationServices, AppendLineAddsWholeLinesAndNeverTruncates) {
  Win32Platform platform;
  TemporaryFolder folder;
  // The services of the automation layer take paths and text in UTF-8, unlike the profile and
  // shell calls above.
  const std::string path = win32::WideToUtf8(folder.File(L"\x8868\x793A.jsonl"));
  EXPECT_FALSE(platform.FileExists(path));
  EXPECT_TRUE(platform.AppendLine(path, "{\"text\":\"表示\"}"));
  EXPECT_TRUE(platform.FileExists(path));
  EXPECT_TRUE(platform.AppendLine(path, "second"));
  // The file holds exactly what was added, with a single line feed after each line and no carriage
  // return.
  EXPECT_EQ(test_files::ReadBytes(win32::Utf8ToWide(path)).value_or(""),
            "{\"text\":\"表示\"}\nsecond\n");
  // The folders in this path do not exist; the failure comes back as false.
  EXPECT_FALSE(platform.AppendLine(win32::WideToUtf8(folder.File(L"no\\such\\dir")), "x"));
}

TEST(AutomationServices, TheLaunchLineIsWrittenWithoutAskingForMemory) {
  Win32Platform platform;
  TemporaryFolder folder;
  const std::string path = win32::WideToUtf8(folder.File(L"launch.jsonl"));
  ASSERT_TRUE(platform.AppendLine(path, "{\"event\":\"box\"}"));
  // A start the shell answers (the file is missing), then its line, as long
  // as its texts can make it (each byte a control written \u00XX), while
  // no memory can be had.
  const std::string missing = win32::FromWide(folder.File(L"MISSING.EXE"));
  // The shell call is made while memory can still be had; just the writing of its line is put to
  // the test.
  ASSERT_EQ(platform.ShellExecute(nullptr, missing.c_str(), "/S", "", win::kSwShow), 2);
  // Path and line are built beforehand, since building a string of this length needs operator new.
  const std::string line = "{\"event\":\"launch\",\"file\":\"" +
                           std::string(6 * (missing.size() + 2), 'u') +
                           "\",\"parameters\":\"\",\"directory\":\"\",\"show\":5,\"result\":2}";
  bool written = false;
  {
    // Covers the one call and nothing more: the checks that follow build strings and need memory
    // again.
    const failing_allocation::Scope noMemory;
    EXPECT_NO_THROW(written = platform.AppendLine(path, line));
  }
  EXPECT_TRUE(written);
  EXPECT_EQ(test_files::ReadBytes(win32::Utf8ToWide(path)).value_or(""),
            "{\"event\":\"box\"}\n" + line + "\n");
}

TEST(AutomationServices, AFailureBeforeTheAutomationLayerIsReportedAsMemoryExhaustion) {
  TemporaryFolder folder;
  const std::wstring path = folder.File(L"early.jsonl");
  // Names the file that the report is written to.
  ASSERT_NE(SetEnvironmentVariableW(L"NVKEYCTL_TRANSCRIPT", path.c_str()), FALSE);
  {
    // A fatal text of two lines in code page 932 (メモリ, a line feed, 終了).
    const failing_allocation::Scope noMemory;
    // Hands over code page 932 text, which must reach the file as UTF-8 although operator new
    // fails.
    win32::ReportEarlyFailure("\x83\x81\x83\x82\x83\x8A\n\x8F\x49\x97\xB9");
  }
  // A null value removes the variable, so that later tests do not write to this file.
  SetEnvironmentVariableW(L"NVKEYCTL_TRANSCRIPT", nullptr);
  // Each line names the run.
  const std::string pid = ",\"pid\":" + std::to_string(GetCurrentProcessId()) + "}\n";
  // Three lines are expected, in the order beep, box, exit. The line feed inside the text is
  // escaped as \n, so the box still takes one line of the file.
  EXPECT_EQ(test_files::ReadBytes(path).value_or(""),
            "{\"event\":\"beep\",\"type\":4112" + pid +
                "{\"event\":\"box\",\"type\":4112,\"caption\":\"NORVELLA \xE3\x82\xBB\xE3\x83\x83"
                "\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97\",\"text\":\""
                "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\\n\xE7\xB5\x82\xE4\xBA\x86\"" +
                pid + "{\"event\":\"exit\",\"code\":0" + pid);
}

TEST(AutomationServices, EnvironmentInUtf8) {
  Win32Platform platform;
  // Sets the variable through the C runtime, which keeps its own copy of the environment and
  // passes the change on to the system.
  ASSERT_EQ(_wputenv_s(L"NVKEYCTL_TEST_VALUE", L"\x8868\x793A file:C:\\x"), 0);
  EXPECT_EQ(platform.Environment("NVKEYCTL_TEST_VALUE"),
            std::optional<std::string>("表示 file:C:\\x"));
  // An empty value removes the variable, so the platform must answer nullopt and not an empty
  // string.
  ASSERT_EQ(_wputenv_s(L"NVKEYCTL_TEST_VALUE", L""), 0);
  EXPECT_EQ(platform.Environment("NVKEYCTL_TEST_VALUE"), std::nullopt);
}

}  // namespace
