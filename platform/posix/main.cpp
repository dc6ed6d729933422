// The native program: the POSIX platform under the shared entry.
#include "platform/posix/posix_platform.h"
#include "app/run_program.h"

int main(int argc, char** argv) {
  PosixPlatform system(argc, argv);
  return RunProgram(system);
}
