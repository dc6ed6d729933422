// Message boxes shown by a helper process of this program: the toolkit and
// its connection to the display live there, so that a display that goes
// away (the toolkit then ends its process) ends only the helper. The run
// learns of it from the helper's end, and goes on without the display.
//
// The helper is this program again, started with its socket named in
// kHelperVariable; it serves one box after another until the socket closes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace desktop {

// The variable that names the helper's socket.
inline constexpr const char* kHelperVariable = "NVKEYCTL_BOX_HELPER_SOCKET";

// The socket of a helper started by MessageBoxProcess, or -1 for an
// ordinary run. An ordinary run tells it here, inline, without executing the
// desktop library's code (docs/performance.md).
int HelperSocketNamed(const char* value);
inline int MessageBoxHelperSocket() {
  const char* value = std::getenv(kHelperVariable);
  return value == nullptr ? -1 : HelperSocketNamed(value);
}

// The helper's whole life: serves the boxes asked for on `socket`. Never
// returns.
[[noreturn]] void ServeMessageBoxes(int socket);

// Ends the helper that is running, if any, at once (SIGKILL); safe in a
// signal handler.
void EndMessageBoxHelperNow() noexcept;

// What a box waits on beside its user: a descriptor, served when it is
// readable, while the box shows.
class BoxWaitWatch {
 public:
  virtual int Descriptor() = 0;
  virtual void Ready() = 0;

 protected:
  ~BoxWaitWatch() = default;
};

class MessageBoxProcess {
 public:
  enum class Outcome { shown, notShown, displayGone };

  MessageBoxProcess() = default;
  ~MessageBoxProcess() {
    if (socket_ >= 0) EndHelper();
  }
  MessageBoxProcess(const MessageBoxProcess&) = delete;
  MessageBoxProcess& operator=(const MessageBoxProcess&) = delete;

  // Starts the helper (the executable file `program`) at the first call
  // and answers whether its toolkit has a display. `preferX11`: use the X
  // display even where a Wayland one is offered too; `avoidX11`: never try
  // the X display (it does not answer).
  bool Ready(const std::string& program, bool preferX11, bool avoidX11);

  // Shows the box (UTF-8 texts) and waits until it is closed, serving
  // `watch` meanwhile when one is given.
  Outcome Show(const std::string& caption, const std::string& text, std::uint16_t type,
               Rgb background, Rgb foreground, BoxWaitWatch* watch = nullptr);

  // Asks the box that shows now to come forward, presented with the
  // activation token `token` (empty: none); false when the helper could not
  // be told. Called from a watch of Show.
  bool Present(const std::string& token);

  // The display's bell through the toolkit; false when not ready. A helper
  // that does not answer in 2 s counts as a display gone.
  bool Beep();

  // True once the helper has ended while it was wanted: the display went.
  bool Gone() const { return gone_; }

 private:
  // Sends `request` and waits for the one-byte answer, `answerMilliseconds`
  // at most (-1: as long as it takes); 0 when the helper has ended or did
  // not answer in time (it is then ended).
  char Ask(const std::string& request, int answerMilliseconds, BoxWaitWatch* watch = nullptr);
  // Waits for the helper's answer as long as it takes, serving `watch`.
  bool ReceiveServing(char* answer, BoxWaitWatch* watch);
  // The helper has ended or stopped answering: the display is gone.
  void LoseHelper();
  // Closes the socket, which ends the helper.
  void EndHelper();

  int socket_ = -1;
  pid_t helper_ = 0;
  bool tried_ = false;
  bool ready_ = false;
  bool gone_ = false;
};

}  // namespace desktop
