// The program's side of the entry (platform/program_entry.h).
#include <new>

#include "app/application.h"
#include "app/exception_frame.h"
#include "app/fatal_texts.h"
#include "app/message_reporter.h"
#include "platform/automation.h"
#include "platform/program_entry.h"

namespace {
// A failure the run's own frame did not see (the start-up before it, or the
// end line), reported as the run reports one: the fatal box, shown once.
void ReportFailure(std::int16_t kind) {
  try {
    MessageReporter reporter;
    reporter.ShowFatal(kind, 0);
  } catch (...) {
    // Nothing more can be shown; the end line still follows.
  }
}
}  // namespace

const char* EarlyFailureText(bool outOfMemory) {
  return FatalText(outOfMemory ? fatal_kind::kOutOfMemory : fatal_kind::kInternalError);
}

int RunProgram(SystemPlatform& system) {
  AutomatedPlatform platform(system);
  InstallPlatform(&platform);
  TheApplication();  // the statically constructed application object
  int code = 0;
  if (const auto failure = FatalKindOfRun([&] { code = RunApplication(); })) {
    ReportFailure(*failure);
  }
  try {
    platform.RecordExit(code);
  } catch (std::bad_alloc&) {
    // The run itself went to its end: only the end line ran out of memory.
    ReportFailure(fatal_kind::kOutOfMemory);
    try {
      platform.RecordExit(code);
    } catch (std::bad_alloc&) {
    }
  }
  InstallPlatform(nullptr);
  return code;
}
