// The platform of the native program on Linux and other POSIX systems.
//
// Texts reach the program's own code in code page 932 and paths in DOS form;
// this class converts at its edge, to the locale's encoding for paths and a
// started program's arguments, and to UTF-8 for the display, the terminal and
// the transcript. Toolkit and X11 libraries are loaded only when first needed
// (platform/posix/desktop). The operations are in native_platform.cpp
// (start-up, strings, module, lock), profiles.cpp, services.cpp,
// window_search.cpp (other programs' windows), box_search.cpp (the first
// copy's boxes), message_boxes.cpp (boxes and sounds) and shell_execute.cpp
// (starting a program).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform_operations.h"
#include "platform/posix/desktop/box_process.h"
#include "platform/posix/desktop/kwin_windows.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/io/wait_budget.h"
#include "platform/posix/search/box_socket.h"
#include "platform/posix/text/codeset.h"
#include "platform/posix/wayland/wayland_toplevels.h"
#include "platform/posix/x11/x11_windows.h"
#include "platform/system_platform.h"

class PosixPlatform : public SystemPlatform {
 public:
  // Takes the command line, the program's own path and the instance lock.
  // The locale is set from the environment only when a text that is not
  // ASCII first needs converting (the box helper's toolkit sets its own;
  // the window search reads titles without it).
  PosixPlatform(int argc, char** argv);
  ~PosixPlatform() override;

  NVKEYCTL_PLATFORM_OPERATIONS
  NVKEYCTL_SYSTEM_PLATFORM_OPERATIONS

 private:
  // A UTF-8 text of the automation layer as a native path.
  std::string NativeFromUtf8(const std::string& utf8);
  // The native profile path of a DOS path, or nullopt when it names nothing.
  std::optional<std::string> ProfilePath(const char* dosPath);
  bool BoxesReady();
  // True when the environment variable `name` is set and not empty.
  static bool IsSet(const char* name);
  // The first copy's boxes, asked for on its socket (box_search.cpp): a
  // second copy in a Wayland session asks, once its other searches found
  // nothing; the first copy serves while it shows a box there.
  // Only a Wayland session needs it: on an X display the boxes are found
  // through X. Inline, as every run asks (box_search.cpp is laid out with
  // the code a run seldom uses).
  bool AsksFirstCopy() const {
    return previousInstance_ && !lockPath_.empty() && IsSet("WAYLAND_DISPLAY");
  }
  bool ServesBoxes() const {
    return lock_.held() && !lockPath_.empty() && IsSet("WAYLAND_DISPLAY");
  }
  // The socket's path, beside the lock.
  const std::string& BoxSocket();
  // The index of the first copy's box titled `utf8Title`, from 1; 0: none.
  std::size_t FindBox(const std::string& utf8Title);
  // Asks the first copy to present that box; true when it did.
  bool PresentBox(std::size_t box);

  posix::Codeset codeset_ = posix::Codeset::OfLocale();
  std::optional<std::string> commandLine_;
  std::optional<std::string> modulePath_;  // code page 932, DOS form
  bool moduleUnconvertible_ = false;       // no converter from the locale's encoding
  std::string executable_;                 // native, for the box helper
  posix::InstanceLock lock_;
  bool lockTried_ = false;
  bool previousInstance_ = false;
  // What the window search may wait, in all, on the displays and the
  // compositor it asks.
  io::WaitBudget searchBudget_{io::WaitBudget::kWindowSearchMilliseconds};
  x11::X11Windows windows_{x11::X11Connection::kAnswerMilliseconds, &searchBudget_};
  wayland::WaylandToplevels toplevels_{wayland::WaylandConnection::kAnswerMilliseconds,
                                       &searchBudget_};
  // KDE's windows, where KWin lists none to clients.
  desktop::KWinWindows kwin_{wayland::WaylandConnection::kAnswerMilliseconds, &searchBudget_};
  desktop::MessageBoxProcess boxes_;
  std::string lockPath_;       // empty when there is none
  std::string boxSocketPath_;  // beside the lock, made when first needed
  posix::BoxSocketServer boxServer_;
  posix::BoxSocketClient boxClient_{posix::kBoxSocketAnswerMilliseconds, &searchBudget_};
  // The first copy's box titles, asked once for the run.
  std::optional<std::vector<std::string>> firstCopyBoxes_;
  Rgb dialogBackground_{192, 192, 192};
  Rgb dialogText_{0, 0, 0};
  bool broughtForward_ = false;  // the last BringWindowToTop's requests went out
  std::string soundPlayer_;
  bool soundPlayerSought_ = false;
  // The last transcript path that needed converting, and its native form.
  std::string appendPath_;
  std::string appendNative_;
};
