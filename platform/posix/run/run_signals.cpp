#include "platform/posix/run/run_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/posix/desktop/box_process.h"
#include "platform/transcript_failure.h"
#ifdef NVKEYCTL_FAULT_INJECTION
#include "memory/allocation.h"
#endif

namespace posix {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr std::size_t kLongestPath = 4096;

char transcriptPath[kLongestPath] = {};
volatile sig_atomic_t runEnded = 0;
volatile sig_atomic_t transcriptFailureSaid = 0;
pid_t runProcess = 0;

// Appends the decimal digits of `value`.
char* PutNumber(char* at, unsigned long value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

void WriteEndLine(int number) {
  if (transcriptPath[0] == '\0') return;
  char line[128];
  constexpr char kStart[] = "{\"event\":\"exit\",\"signal\":";
  std::memcpy(line, kStart, sizeof kStart - 1);
  char* at = PutNumber(line + sizeof kStart - 1, static_cast<unsigned long>(number));
#ifdef NVKEYCTL_FAULT_INJECTION
  constexpr char kAllocations[] = ",\"allocations\":";
  std::memcpy(at, kAllocations, sizeof kAllocations - 1);
  at = PutNumber(at + sizeof kAllocations - 1, allocation::Count());
#endif
  constexpr char kPid[] = ",\"pid\":";
  std::memcpy(at, kPid, sizeof kPid - 1);
  at = PutNumber(at + sizeof kPid - 1, static_cast<unsigned long>(runProcess));
  *at++ = '}';
  *at++ = '\n';
  // As every line: never waits, one write, lost when it cannot be made.
  const int descriptor =
      open(transcriptPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  const auto size = static_cast<ssize_t>(at - line);
  const bool written =
      descriptor >= 0 && write(descriptor, line, static_cast<std::size_t>(size)) == size;
  if (descriptor >= 0) close(descriptor);
  // A transcript that cannot be written never changes the run; it is said once.
  if (!written && transcriptFailureSaid == 0) SayTranscriptFailure(transcriptPath);
}

void WriteError(const char* text, std::size_t size) {
  if (write(STDERR_FILENO, text, size) < 0) {
    // A standard error that takes nothing is given up.
  }
}

void EndRun(int number) {
  const int savedErrno = errno;
  // A child between its fork and its exec has nothing of the run's to end.
  if (getpid() == runProcess) {
    desktop::EndMessageBoxHelperNow();
    if (runEnded == 0) {
      runEnded = 1;
      WriteEndLine(number);
    }
  }
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(number, &defaults, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, number);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(number);
  errno = savedErrno;
  _exit(128 + number);
}

}  // namespace

void HandleRunSignals(const char* transcript) {
  runProcess = getpid();
  if (transcript != nullptr && std::strlen(transcript) < kLongestPath) {
    std::strcpy(transcriptPath, transcript);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int number : kIgnoredSignals) sigaction(number, &ignore, nullptr);
  struct sigaction ending {};
  ending.sa_handler = EndRun;
  sigemptyset(&ending.sa_mask);
  for (const int number : kEndingSignals) sigaddset(&ending.sa_mask, number);
  for (const int number : kEndingSignals) {
    struct sigaction was {};
    if (sigaction(number, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(number, &ending, nullptr);
  }
}

void MarkRunEnded() { runEnded = 1; }

void HoldEndingSignals(bool hold) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int number : kEndingSignals) sigaddset(&ending, number);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &ending, nullptr);
}

void MarkTranscriptFailureSaid() { transcriptFailureSaid = 1; }

void SayTranscriptFailure(const char* path) {
  transcriptFailureSaid = 1;
  char line[sizeof kTranscriptFailureStart + kLongestPath + sizeof kTranscriptFailureEnd];
  std::size_t used = 0;
  for (const char* part : {kTranscriptFailureStart, path, kTranscriptFailureEnd}) {
    const bool isPath = part == path;
    for (; *part != '\0' && used < sizeof line; ++part) {
      const auto byte = static_cast<unsigned char>(*part);
      line[used++] = isPath && (byte < 0x20 || byte == 0x7F) ? '?' : *part;
    }
  }
  WriteError(line, used);
}

}  // namespace posix
