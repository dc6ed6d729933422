// The framework's application object and its start-up.
//
// A program derives one class from CWinApp and constructs one object of it
// with static storage. The entry point installs the platform and calls
// RunApplication, which fills the object's values, calls its instance
// initialisation and ends: there is no message loop in this framework, so a
// 0 answer ends the program at once with the exit operation's result.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "res/string_ids.h"

class CWinApp {
 public:
  // `appName` null: the title comes from string-table entry 57344, else from
  // the program file's name without its extension.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Answers nonzero to go on with the program, 0 to end it at once.
  virtual std::int16_t InitInstance();
  // The program's exit code.
  virtual int ExitInstance();

  // The colours every dialog and message box of the program shows.
  void SetDialogColours(Rgb background, Rgb text);

  // Values filled by the start-up before InitInstance.
  std::uint16_t previousInstance = 0;
  const char* commandLine = "";
  bool commandLineHeld = true;  // false: the command line cannot be held (see Platform)
  const char* appTitle = "";

 private:
  friend int RunApplication();
  const char* requestedName_;
};

// The one application object, or null before it is constructed.
CWinApp* AfxGetApp();

// The framework's start-up and end; answers the program's exit code.
int RunApplication();
