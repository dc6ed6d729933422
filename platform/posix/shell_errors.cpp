#include "platform/posix/shell_errors.h"

#include <cerrno>

namespace posix::shell_error {

std::uint16_t ForErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kAccessDenied;
    // Limits on processes, argument size and open files are reported as memory too: E2BIG, for
    // example, gives 8.
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
      return kOutOfMemory;
    case ENOEXEC:
    case ELIBBAD:
    case ELIBACC:
      return kBadFormat;
    case ETXTBSY:
      return kSharingViolation;
    default:
      return kFileNotFound;
  }
}

}  // namespace posix::shell_error
