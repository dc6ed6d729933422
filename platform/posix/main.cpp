// The native program: the POSIX platform under the shared entry.
#include <cstdlib>
#include <new>

#include "platform/posix/desktop/box_process.h"
#include "platform/posix/information_request.h"
#include "platform/posix/memory_report.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/run/exception_room.h"
#include "platform/posix/run/run_signals.h"
#include "platform/posix/run/standard_streams.h"
#include "platform/program_entry.h"

int main(int argc, char** argv) {
  // Started by a run of ours to show its message boxes (box_process.h).
  if (const int socket = desktop::MessageBoxHelperSocket(); socket >= 0) {
    desktop::ServeMessageBoxes(socket);
  }
  posix::PrepareStandardStreams();
  posix::HandleRunSignals(std::getenv("NVKEYCTL_TRANSCRIPT"));
  if (posix::AnswerInformationRequest(argc, argv)) return 0;
  if (!posix::KeepRoomForOutOfMemory()) {
    posix::ReportEarlyFailure(EarlyFailureText(true));
    return 0;
  }
  try {
    PosixPlatform system(argc, argv);
    return RunProgram(system);
  } catch (std::bad_alloc&) {
    // Memory ran out before the automation layer stood.
    posix::ReportEarlyFailure(EarlyFailureText(true));
  } catch (...) {
    posix::ReportEarlyFailure(EarlyFailureText(false));
  }
  return 0;
}
