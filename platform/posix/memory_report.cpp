#include "platform/posix/memory_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "cp932/unicode.h"
#include "platform/early_failure.h"
#include "platform/posix/run_signals.h"
#include "platform/posix/string_loading.h"
#include "res/string_ids.h"

namespace posix {
namespace {

void AppendTo(const char* bytes, std::size_t size, void* path) {
  const int descriptor =
      open(static_cast<const char*>(path),
           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (descriptor < 0) return;
  if (write(descriptor, bytes, size) < 0) {
    // A transcript that cannot be written never changes the run.
  }
  close(descriptor);
}

char32_t ToUnicode(std::string_view character) noexcept { return cp932::ToUnicode(character); }

}  // namespace

void ReportEarlyFailure(const char* fatalText) noexcept {
  // The run ends here: a signal waits for the exit, so that the end line
  // written is the only one.
  HoldEndingSignals(true);
  MarkRunEnded();
  const char* path = std::getenv("NVKEYCTL_TRANSCRIPT");
  if (path == nullptr || *path == '\0') return;
  char title[256];
  if (LoadTableString(kAppTitleId, title, static_cast<int>(sizeof title)) <= 0) {
    title[0] = '\0';
  }
  MakeEarlyFailureLines(fatalText, title, ToUnicode, AppendTo, const_cast<char*>(path));
}

}  // namespace posix
