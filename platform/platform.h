// The one door to the operating system.
//
// Everything the program asks of the system goes through this interface: one
// operation per system call the program makes. The program's own code sees
// code page 932 texts and DOS path rules only; each implementation converts at
// its edge (Windows: UTF-16; POSIX: the locale's encoding and UTF-8).
//
// Texts passed in are NUL-terminated code page 932 unless a length is given.
#pragma once

#include <cstdint>

// A top-level window, 0 for none. Wide enough for an X11 window id.
using WindowHandle = std::uint64_t;

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// What the framework's start-up learns about the command line.
enum class CommandLineStatus {
  held,        // the text is the command line, in code page 932
  unreadable,  // the command line cannot be held as a code page 932 text
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- code page 932 -------------------------------------------------------
  // True when `byte` begins a double-byte character of code page 932.
  virtual bool IsLeadByte(unsigned char byte) = 0;

  // --- string table ----------------------------------------------------------
  // Copies the text of `id` into `buffer` (at most size - 1 bytes, then a
  // NUL) and answers the bytes copied; 0 with an empty buffer when the id has
  // no text. A text cut to fit is never cut inside a double-byte character.
  virtual int LoadString(std::uint16_t id, char* buffer, int size) = 0;

  // --- the program itself --------------------------------------------------
  // The full path of the module's file (0: the program's own), as a DOS path,
  // NUL-terminated in `buffer`; answers its length, or 0 when it cannot be had
  // or does not fit (never a silently cut path).
  virtual int GetModuleFileName(std::uint16_t module, char* buffer, int size) = 0;

  // Nonzero when another copy of this program was running at start-up.
  virtual std::uint16_t PreviousInstance() = 0;

  // The text after the program name. `text` stays valid for the whole run.
  virtual CommandLineStatus CommandLine(const char*& text) = 0;

  // The system error mode (0x8001: no critical-error or file-open boxes).
  virtual void SetErrorMode(std::uint16_t mode) = 0;

  // --- profiles (Windows' INI functions and their results) -----------------
  // `file` names a private profile; the System forms reach the platform's own
  // system profile. A null `value` deletes the entry.
  virtual int GetPrivateProfileString(const char* section, const char* entry,
                                      const char* defaultText, char* buffer, int size,
                                      const char* file) = 0;
  virtual std::uint32_t GetPrivateProfileInt(const char* section, const char* entry,
                                             int defaultValue, const char* file) = 0;
  virtual int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                                        const char* file) = 0;
  virtual int GetProfileString(const char* section, const char* entry, const char* defaultText,
                               char* buffer, int size) = 0;
  virtual std::uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue) = 0;
  virtual int WriteProfileString(const char* section, const char* entry, const char* value) = 0;

  // --- windows of other programs ---------------------------------------------
  // A top-level window whose whole title equals `title` (ASCII letters
  // compared without case), or 0.
  virtual WindowHandle FindWindow(const char* title) = 0;
  virtual WindowHandle GetLastActivePopup(WindowHandle window) = 0;
  virtual void BringWindowToTop(WindowHandle window) = 0;
  virtual bool IsIconic(WindowHandle window) = 0;
  virtual void ShowWindow(WindowHandle window, int command) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;

  // --- boxes and sounds ------------------------------------------------------
  // The colours every message box of the program shows.
  virtual void SetDialogColours(Rgb background, Rgb text) = 0;
  // The system alert sound for the icon bits of `type` (type AND 240: 0
  // default, 16 stop, 32 question, 48 exclamation, 64 information).
  virtual void MessageBeep(std::uint16_t type) = 0;
  // A message box without owner; waits until it is closed; answers the button.
  virtual std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) = 0;

  // --- the shell -------------------------------------------------------------
  // Starts `file` (or opens it with its associated program) without waiting.
  // `operation` null means the default, open. Answers > 32 when started,
  // else the shell's error number (2 not found, 31 no association, ...).
  virtual std::uint16_t ShellExecute(const char* operation, const char* file,
                                     const char* parameters, const char* directory,
                                     int showCommand) = 0;
};

// The platform of this run. Installed once by the program's entry point (or
// by a test) before anything else runs.
Platform& CurrentPlatform();

// True when `byte` begins a double-byte character: no byte below 0x80 does,
// so the platform is asked about the others only.
inline bool LeadsDoubleByte(Platform& platform, unsigned char byte) {
  return byte >= 0x80 && platform.IsLeadByte(byte);
}
void InstallPlatform(Platform* platform);

// Numbers of the system's own that the program passes through.
namespace win {
constexpr int kSwShow = 5;
constexpr int kSwRestore = 9;
constexpr std::uint16_t kIdOk = 1;
constexpr std::uint16_t kErrorModeNoBoxes = 0x8001;
}  // namespace win
