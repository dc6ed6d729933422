#include "app/application.h"

#include <optional>

#include "app/exception_frame.h"
#include "app/instance_guard.h"
#include "app/message_reporter.h"
#include "app/processor.h"
#include "framework/resource_text.h"
#include "res/string_ids.h"

namespace {
NvKeyCtlApp theApplication;

constexpr Rgb kDialogBackground{192, 192, 192};
constexpr Rgb kDialogText{0, 0, 0};
}  // namespace

NvKeyCtlApp& TheApplication() { return theApplication; }

std::int16_t NvKeyCtlApp::InitInstance() {
  SetDialogColours(kDialogBackground, kDialogText);

  // The first working text holds the caption text during the guard and the
  // command line afterwards; the second the application title.
  Text working;
  Text title;
  MessageReporter reporter;
  Processor processor;

  const std::optional<std::int16_t> failure = FatalKindOfRun([&] {
    LoadStringText(working, message_id::kCaptionText);
    title = appTitle;
    if (FindRunningInstance(working, title, 1, 1) == 1) {
      // Another copy's window has been brought forward.
    } else if (previousInstance != 0) {
      reporter.Warn(message_id::kRunningInBackground, box_type::kExclamation, 0);
    } else if (!commandLineHeld) {
      // Input that no code page 932 text can hold is refused, never changed.
      reporter.Warn(message_id::kUnreadableCommandLine, box_type::kExclamation, 0);
    } else {
      working = commandLine;
      if (processor.Prepare() != 0 && processor.ReadCommandLine(working) != 0 &&
          processor.LoadProfile() != 0) {
        processor.Process();
      }
    }
  });
  if (failure) {
    // What the run holds is given back before the one fatal report.
    working.Empty();
    title.Empty();
    processor.Reset();
    reporter.ShowFatal(*failure, 0);
  }

  CurrentPlatform().PostQuitMessage(0);
  return 0;
}
