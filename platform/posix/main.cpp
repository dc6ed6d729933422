// The native program: the POSIX platform under the shared entry.
#include "app/run_program.h"
#include "platform/posix/desktop/box_process.h"
#include "platform/posix/native_platform.h"

int main(int argc, char** argv) {
  // Started by a run of ours to show its message boxes (box_process.h).
  if (const int socket = desktop::MessageBoxHelperSocket(); socket >= 0) {
    desktop::ServeMessageBoxes(socket);
  }
  PosixPlatform system(argc, argv);
  return RunProgram(system);
}
