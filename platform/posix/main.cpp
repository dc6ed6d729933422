// The native program: the POSIX platform under the shared entry.
#include "app/run_program.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/standard_streams.h"

int main(int argc, char** argv) {
  posix::PrepareStandardStreams();
  PosixPlatform system(argc, argv);
  return RunProgram(system);
}
