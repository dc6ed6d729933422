// The native program: the POSIX platform under the shared entry.
#include "app/run_program.h"
#include "platform/posix/native_platform.h"

int main(int argc, char** argv) {
  PosixPlatform system(argc, argv);
  return RunProgram(system);
}
