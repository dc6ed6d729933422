// The native program: the POSIX platform under the shared entry.
#include <cstdlib>
#include <new>

#include "app/fatal_texts.h"
#include "app/run_program.h"
#include "platform/posix/desktop/box_process.h"
#include "platform/posix/exception_room.h"
#include "platform/posix/information_request.h"
#include "platform/posix/memory_report.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/run_signals.h"
#include "platform/posix/standard_streams.h"

int main(int argc, char** argv) {
  // Started by a run of ours to show its message boxes (box_process.h).
  if (const int socket = desktop::MessageBoxHelperSocket(); socket >= 0) {
    desktop::ServeMessageBoxes(socket);
  }
  posix::PrepareStandardStreams();
  posix::HandleRunSignals(std::getenv("NVKEYCTL_TRANSCRIPT"));
  if (posix::AnswerInformationRequest(argc, argv)) return 0;
  if (!posix::KeepRoomForOutOfMemory()) {
    posix::ReportEarlyFailure(fatal_kind::kOutOfMemory);
    return 0;
  }
  try {
    PosixPlatform system(argc, argv);
    return RunProgram(system);
  } catch (std::bad_alloc&) {
    // Memory ran out before the automation layer stood.
    posix::ReportEarlyFailure(fatal_kind::kOutOfMemory);
  } catch (...) {
    posix::ReportEarlyFailure(fatal_kind::kInternalError);
  }
  return 0;
}
