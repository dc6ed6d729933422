// PosixPlatform: the first copy's boxes, found and brought forward through
// its socket (box_socket.h), where the desktop lets no client see another's
// windows.
#include <cstdlib>

#include "platform/posix/native_platform.h"
#include "platform/posix/search/window_rules.h"

namespace {

// The activation token this run was started with, which lets the window it
// is handed to come forward; empty when there is none.
std::string ActivationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

// Made when a run first asks for it: a run outside a Wayland session never
// does.
const std::string& PosixPlatform::BoxSocket() {
  if (boxSocketPath_.empty()) boxSocketPath_ = posix::BoxSocketPath(lockPath_);
  return boxSocketPath_;
}

std::size_t PosixPlatform::FindBox(const std::string& utf8Title) {
  if (!firstCopyBoxes_) firstCopyBoxes_ = boxClient_.Titles(BoxSocket());
  for (std::size_t i = 0; i < firstCopyBoxes_->size(); ++i) {
    if (posix::SameWindowTitle((*firstCopyBoxes_)[i], utf8Title)) return i + 1;
  }
  return 0;
}

bool PosixPlatform::PresentBox(std::size_t box) {
  if (!firstCopyBoxes_ || box == 0 || box > firstCopyBoxes_->size()) return false;
  return boxClient_.Present(BoxSocket(), (*firstCopyBoxes_)[box - 1], ActivationToken());
}
