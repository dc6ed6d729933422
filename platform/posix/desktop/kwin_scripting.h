// KWin's scripting interface on the session bus (org.kde.KWin, /Scripting),
// reached through GIO, which is loaded at the first script only: a script
// is written to a file of the user's, loaded, run and unloaded again. It
// answers by calling `report(text)`, which this class defines for it: a
// D-Bus call (callDBus) to an object of this process's own connection,
// named by the connection's unique name. Plasma 5 puts a loaded script's
// object at /<id>, Plasma 6 at /Scripting/Script<id>; both are tried.
//
// Every wait is bounded: no answer is waited for longer than the answer
// time, all of them together no longer than the budget. A bus or a KWin
// that fails or does not answer in time is not asked again in the run.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/io/wait_budget.h"

namespace desktop {

class KWinScripting {
 public:
  KWinScripting(int answerMilliseconds, io::WaitBudget* budget)
      : answerMilliseconds_(answerMilliseconds), budget_(budget) {}
  // The check is here, inline, so that a run that never asked KWin
  // executes none of this code (docs/performance.md).
  ~KWinScripting() {
    if (context_ != nullptr) Release();
  }
  KWinScripting(const KWinScripting&) = delete;
  KWinScripting& operator=(const KWinScripting&) = delete;

  // The folder the script files are written to: one only the user enters.
  void SetFolder(const std::string& folder) { folder_ = folder; }

  // Runs the script `body` and answers the text it reported; nullopt when
  // it could not be run or did not report in time.
  std::optional<std::string> Run(const std::string& body);

  // The answer of the script now running, from the call its report made.
  void Reported(const std::string& text);

 private:
  // Lets go of what the scripting holds of D-Bus.
  void Release();
  bool Connect();
  // The milliseconds the next answer may take; 0 when the budget is spent.
  int AnswerTime() const;
  // Calls `method` of `interface` at `path` of KWin; the reply, or null.
  void* Call(const char* path, const char* interface, const char* method, void* parameters,
             bool* unknownObject = nullptr);
  // Waits until the script reports; false when it did not in time.
  bool WaitForReport();
  void Lose();

  int answerMilliseconds_;
  io::WaitBudget* budget_;
  std::string folder_;
  bool tried_ = false;
  bool lost_ = false;
  void* context_ = nullptr;     // GMainContext*
  void* connection_ = nullptr;  // GDBusConnection*
  unsigned registration_ = 0;
  unsigned runs_ = 0;
  // What the running script is known by in its report, and what came.
  std::string expectedTag_;
  std::optional<std::string> report_;
};

}  // namespace desktop
