/*
 * Maps errno values and the desktop's outcomes to the shell's numbers. Neither mapping yields 0,
 * so callers can keep 0 for success.
 */
#include "platform/posix/start/shell_errors.h"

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
    case ENOMEM:
    // Lack of processes, descriptors or argument space counts as lack of memory.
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
      // An errno not listed reads as 2, so LocateFile may still turn it into 3 when the folder is
      // missing.
      return kFileNotFound;
  }
}

std::uint16_t ForOpenOutcome(desktop::OpenOutcome outcome) {
  switch (outcome) {
    case desktop::OpenOutcome::started:
      return kStarted;
    case desktop::OpenOutcome::noAssociation:
      return kNoAssociation;
    case desktop::OpenOutcome::fileNotFound:
      return kFileNotFound;
    case desktop::OpenOutcome::pathNotFound:
      return kPathNotFound;
    case desktop::OpenOutcome::accessDenied:
      return kAccessDenied;
    case desktop::OpenOutcome::outOfMemory:
      return kOutOfMemory;
    case desktop::OpenOutcome::badFormat:
      return kBadFormat;
    case desktop::OpenOutcome::sharingViolation:
      return kSharingViolation;
    case desktop::OpenOutcome::associationIncomplete:
      break;
  }
  // Reached for associationIncomplete and for a value no case names; without a default label,
  // compilers can warn about a new outcome left out.
  return kAssociationIncomplete;
}

}  // namespace posix::shell_error
