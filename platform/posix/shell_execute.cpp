// PosixPlatform: the start of a program through the shell.
#include <cstring>

#include "platform/posix/native_platform.h"
#include "platform/posix/start/file_start.h"
#include "platform/posix/start/shell_errors.h"

// The show command is not passed on: a program started here opens its own
// windows as it sees fit.
std::uint16_t PosixPlatform::ShellExecute(const char* operation, const char* file,
                                          const char* parameters, const char* directory,
                                          int /*showCommand*/) {
  if (operation != nullptr && std::strcmp(operation, "open") != 0) {
    return posix::shell_error::kNoAssociation;  // no other verb is registered here
  }
  return posix::ShellStart(file, parameters, directory, codeset_);
}
