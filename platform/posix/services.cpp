// PosixPlatform: the services of the automation layer (environment,
// transcript file, terminal, waiting).
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/cp932_text.h"
#include "platform/posix/native_platform.h"
#include "platform/posix/run/run_signals.h"
#include "posix_files/file_helpers.h"

using posix_files::WriteAll;

namespace {
constexpr std::string_view kEndLineStart = "{\"event\":\"exit\"";
}  // namespace

std::string PosixPlatform::ToUtf8(std::string_view cp932) { return posix::Cp932ToUtf8(cp932); }

std::optional<std::string> PosixPlatform::Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  if (posix::IsAscii(value) || codeset_.IsUtf8()) return std::string(value);
  // Bytes the locale cannot read are kept as they are rather than lost.
  return posix::Convert(value, posix::kUtf8, codeset_.Name()).value_or(value);
}

std::uint32_t PosixPlatform::ProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::string PosixPlatform::NativeFromUtf8(const std::string& utf8) {
  if (posix::IsAscii(utf8) || codeset_.IsUtf8()) return utf8;
  return posix::Convert(utf8, codeset_.Name(), posix::kUtf8).value_or(utf8);
}

bool PosixPlatform::AppendLine(const std::string& path, const std::string& line) {
  // Asks for no memory where the path needs no conversion: the launch line
  // is written after the program has started, when nothing may fail.
  const char* native = path.c_str();
  if (!posix::IsAscii(path) && !codeset_.IsUtf8()) {
    if (path != appendPath_) {
      appendNative_ = NativeFromUtf8(path);
      appendPath_ = path;
    }
    native = appendNative_.c_str();
  }
  // Never waits: a FIFO without a reader does not open (ENXIO) and a full
  // pipe takes nothing (EAGAIN); a reader that has gone gives EPIPE, SIGPIPE
  // being ignored. In each case the line is lost and the run goes on.
  // From the end line on, a signal waits for the exit, which it no longer
  // changes: the run ends as its last line says, with one end line.
  const bool endLine = line.rfind(kEndLineStart, 0) == 0;
  if (endLine) posix::HoldEndingSignals(true);
  const int descriptor = open(native, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    // The automation layer says it; a signal's end line need not again.
    posix::MarkTranscriptFailureSaid();
    return false;
  }
  // One write of the whole line: with O_APPEND, runs that share the file
  // never interleave inside a line. What a pipe does not take at once (a
  // short write) is lost with the rest of the line.
  char lineFeed = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&lineFeed, 1}};
  const auto size = static_cast<ssize_t>(line.size() + 1);
  ssize_t written = 0;
  do {
    written = writev(descriptor, parts, 2);
  } while (written < 0 && errno == EINTR);
  const bool complete = written == size;
  if (endLine) posix::MarkRunEnded();
  const bool closed = close(descriptor) == 0;
  if (!complete || !closed) posix::MarkTranscriptFailureSaid();
  return closed && complete;
}

bool PosixPlatform::FileExists(const std::string& path) {
  return access(NativeFromUtf8(path).c_str(), F_OK) == 0;
}

void PosixPlatform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec wanted{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
  }
}

void PosixPlatform::WriteError(const std::string& utf8) {
  // A standard error that takes nothing (EPIPE, EAGAIN) is given up.
  WriteAll(STDERR_FILENO, utf8);
}

bool PosixPlatform::InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void PosixPlatform::WaitForEnter() {
  char c = 0;
  while (true) {
    const ssize_t count = read(STDIN_FILENO, &c, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || c == '\n') return;
  }
}

void PosixPlatform::HoldEndingSignals(bool hold) { posix::HoldEndingSignals(hold); }
