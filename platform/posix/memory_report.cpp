#include "platform/posix/memory_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "cp932/unicode.h"
#include "platform/early_failure.h"
#include "platform/posix/run/run_signals.h"
#include "platform/posix/string_loading.h"
#include "res/string_ids.h"

namespace posix {
namespace {

struct Transcript {
  const char* path;
  bool failureSaid;
};

void AppendTo(const char* bytes, std::size_t size, void* context) {
  auto& transcript = *static_cast<Transcript*>(context);
  const int descriptor = open(
      transcript.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  const bool written =
      descriptor >= 0 && write(descriptor, bytes, size) == static_cast<ssize_t>(size);
  if (descriptor >= 0) close(descriptor);
  // A transcript that cannot be written never changes the run; it is said once.
  if (!written && !transcript.failureSaid) {
    transcript.failureSaid = true;
    SayTranscriptFailure(transcript.path);
  }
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
  Transcript transcript{path, false};
  MakeEarlyFailureLines(fatalText, title, static_cast<std::uint32_t>(getpid()), ToUnicode, AppendTo,
                        &transcript);
}

}  // namespace posix
