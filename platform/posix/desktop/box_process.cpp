#include "platform/posix/desktop/box_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/desktop/gtk_message_box.h"
#include "platform/posix/desktop/session_services.h"
#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/process/child_process.h"

extern char** environ;

namespace desktop {
namespace {

constexpr int kHelperDescriptor = 3;
constexpr std::uint32_t kLongestText = 1U << 20;
// A helper whose toolkit has not reached the display in this time counts
// as no display; an answer that is not a closed box comes in it too.
constexpr int kAnswerMilliseconds = 2000;

// The helper that runs now, for a signal handler to end.
std::atomic<pid_t> runningHelper{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The first byte to the helper: how to reach the display.
constexpr char kPreferX11 = 'X';
constexpr char kAnyDisplay = 'D';
constexpr char kWithoutX11 = 'W';
// The helper's answers.
constexpr char kReady = 'R';
constexpr char kNotReady = 'N';
constexpr char kDone = 'K';
constexpr char kFailed = 'F';
// The requests.
constexpr char kBox = 'B';
constexpr char kBeep = 'A';
// Bring the box that shows forward: the token where a box's caption goes.
// No answer.
constexpr char kPresentBox = 'P';
constexpr std::size_t kHeaderBytes = 17;

// A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
// peer into a false answer instead of a fatal SIGPIPE.
bool SendAll(int socket, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// False also when the peer closes midway, so a cut message is never used.
bool ReceiveAll(int socket, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = recv(socket, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Lowest byte first, as GetNumber reads it: 300 goes out as 2C 01 00 00.
void PutNumber(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t GetNumber(const unsigned char* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// One byte, waited for `milliseconds` at most; false when none came.
bool ReceiveByteWithin(int socket, char* byte, int milliseconds) {
  const long long deadline = io::MonotonicMilliseconds() + milliseconds;
  pollfd descriptor{socket, POLLIN, 0};
  while (true) {
    const long long left = deadline - io::MonotonicMilliseconds();
    if (left <= 0) return false;
    const int ready = poll(&descriptor, 1, static_cast<int>(left));
    if (ready > 0) return ReceiveAll(socket, byte, 1);
    if (ready < 0 && errno != EINTR) return false;
  }
}

#ifdef SO_PEERCRED
// True when `a` and `b` name the same file.
bool SameFile(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
#endif

// True when the socket on `descriptor` was made by this process's parent,
// and the parent runs this program: only a run of ours that starts its
// helper makes one so. A variable and a socket handed down by anyone else
// do not make a helper.
bool MadeByParentRun(int descriptor) {
#ifdef SO_PEERCRED
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  const pid_t parent = getppid();
  if (peer.pid != parent || peer.uid != getuid()) return false;
  const std::string parentProgram = "/proc/" + std::to_string(parent) + "/exe";
  return SameFile("/proc/self/exe", parentProgram.c_str());
#else
  (void)descriptor;
  return true;
#endif
}

bool ReceiveText(int socket, std::uint32_t size, std::string* text) {
  if (size > kLongestText) return false;
  text->assign(size, '\0');
  return size == 0 || ReceiveAll(socket, text->data(), size);
}

// A request to bring the shown box forward, read in the helper while the
// box shows; false when the run's end of the socket is gone or sent
// something else.
bool ReceivePresentRequest(int socket, std::string* token) {
  unsigned char header[kHeaderBytes];
  std::string unused;
  return ReceiveAll(socket, header, sizeof header) && header[0] == kPresentBox &&
         ReceiveText(socket, GetNumber(header + 9), token) &&
         ReceiveText(socket, GetNumber(header + 13), &unused);
}

}  // namespace

int HelperSocketNamed(const char* value) {
  if (std::strcmp(value, "3") != 0) return -1;
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(kHelperDescriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return -1;
  return MadeByParentRun(kHelperDescriptor) ? kHelperDescriptor : -1;
}

void ServeMessageBoxes(int socket) {
  unsetenv(kHelperVariable);
  fcntl(socket, F_SETFD, FD_CLOEXEC);
  char start = 0;
  if (!ReceiveAll(socket, &start, 1)) _exit(0);
  if (start == kWithoutX11) unsetenv("DISPLAY");
  GtkMessageBoxes boxes;
  const bool ready = boxes.Ready(start == kPreferX11);
  const char answer = ready ? kReady : kNotReady;
  if (!SendAll(socket, &answer, 1) || !ready) _exit(0);
  while (true) {
    // kind, type (2), background (3), text colour (3), caption and text sizes (4 each)
    unsigned char header[kHeaderBytes];
    if (!ReceiveAll(socket, header, sizeof header)) _exit(0);
    char done = kDone;
    if (header[0] == kPresentBox) {
      // It came after its box was closed: nothing to bring forward.
      std::string token;
      std::string unused;
      if (!ReceiveText(socket, GetNumber(header + 9), &token) ||
          !ReceiveText(socket, GetNumber(header + 13), &unused)) {
        _exit(0);
      }
      continue;
    }
    if (header[0] == kBox) {
      const auto type = static_cast<std::uint16_t>(header[1] | header[2] << 8);
      const Rgb background{header[3], header[4], header[5]};
      const Rgb foreground{header[6], header[7], header[8]};
      std::string caption;
      std::string text;
      if (!ReceiveText(socket, GetNumber(header + 9), &caption) ||
          !ReceiveText(socket, GetNumber(header + 13), &text)) {
        _exit(0);
      }
      const PresentRequests requests{socket, ReceivePresentRequest};
      if (!boxes.Show(caption, text, type, background, foreground, &requests)) done = kFailed;
    } else if (header[0] == kBeep) {
      if (!boxes.Beep()) done = kFailed;
    }
    if (!SendAll(socket, &done, 1)) _exit(0);
  }
}

void EndMessageBoxHelperNow() noexcept {
  const pid_t helper = runningHelper.load();
  if (helper > 0) kill(helper, SIGKILL);
}

void MessageBoxProcess::EndHelper() {
  // The helper ends when it reads the end of its socket; it is not waited
  // for, so a display that hangs it cannot hang this process.
  close(socket_);
  socket_ = -1;
}

bool MessageBoxProcess::Ready(const std::string& program, bool preferX11, bool avoidX11) {
  if (tried_) return ready_;
  tried_ = true;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;

  // The helper is this program again, its box going with this process
  // however this one ends.
  process::Child helper;
  helper.program = program;
  helper.arguments = {program};
  helper.environment = DesktopProgramEnvironment(
      environ, {std::string(kHelperVariable) + "=" + std::to_string(kHelperDescriptor)});
  helper.passed = {{ends[1], kHelperDescriptor}};
  helper.endsWithParent = true;
  pid_t child = 0;
  const int error = process::Start(helper, &child);
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    return false;
  }
  socket_ = ends[0];
  helper_ = child;
  runningHelper = child;
  const char start = avoidX11 ? kWithoutX11 : preferX11 ? kPreferX11 : kAnyDisplay;
  char answer = 0;
  ready_ = SendAll(socket_, &start, 1) &&
           ReceiveByteWithin(socket_, &answer, kAnswerMilliseconds) && answer == kReady;
  if (!ready_) {
    // A toolkit still waiting for its display is not waited for.
    close(socket_);
    socket_ = -1;
    runningHelper = 0;
    kill(helper_, SIGKILL);
    waitpid(helper_, nullptr, 0);
  }
  return ready_;
}

char MessageBoxProcess::Ask(const std::string& request, int answerMilliseconds,
                            BoxWaitWatch* watch) {
  char answer = 0;
  if (SendAll(socket_, request.data(), request.size()) &&
      (answerMilliseconds < 0 ? ReceiveServing(&answer, watch)
                              : ReceiveByteWithin(socket_, &answer, answerMilliseconds))) {
    return answer;
  }
  // The helper has ended with its display, or its display stopped
  // answering: the display is gone for the run.
  LoseHelper();
  return 0;
}

bool MessageBoxProcess::ReceiveServing(char* answer, BoxWaitWatch* watch) {
  if (watch == nullptr) return ReceiveAll(socket_, answer, 1);
  while (socket_ >= 0) {
    pollfd descriptors[2] = {{socket_, POLLIN, 0}, {watch->Descriptor(), POLLIN, 0}};
    const int ready = poll(descriptors, descriptors[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (descriptors[0].revents != 0) return ReceiveAll(socket_, answer, 1);
    if (descriptors[1].revents != 0) watch->Ready();
  }
  return false;
}

void MessageBoxProcess::LoseHelper() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  ready_ = false;
  gone_ = true;
  runningHelper = 0;
  kill(helper_, SIGKILL);
  waitpid(helper_, nullptr, 0);
}

MessageBoxProcess::Outcome MessageBoxProcess::Show(const std::string& caption,
                                                   const std::string& text, std::uint16_t type,
                                                   Rgb background, Rgb foreground,
                                                   BoxWaitWatch* watch) {
  if (!ready_) return gone_ ? Outcome::displayGone : Outcome::notShown;
  std::string request;
  request += kBox;
  request += static_cast<char>(type & 0xFF);
  request += static_cast<char>(type >> 8);
  for (const Rgb colour : {background, foreground}) {
    request += static_cast<char>(colour.red);
    request += static_cast<char>(colour.green);
    request += static_cast<char>(colour.blue);
  }
  PutNumber(request, static_cast<std::uint32_t>(caption.size()));
  PutNumber(request, static_cast<std::uint32_t>(text.size()));
  request += caption;
  request += text;
  switch (Ask(request, -1, watch)) {  // a box waits for its user
    case kDone:
      return Outcome::shown;
    case 0:
      return Outcome::displayGone;
    default:
      return Outcome::notShown;
  }
}

bool MessageBoxProcess::Present(const std::string& token) {
  if (!ready_) return false;
  std::string request(9, '\0');
  request[0] = kPresentBox;
  PutNumber(request, static_cast<std::uint32_t>(token.size()));
  PutNumber(request, 0);
  request += token;
  // The answer that follows is the box's own, when it is closed.
  return SendAll(socket_, request.data(), request.size());
}

bool MessageBoxProcess::Beep() {
  if (!ready_) return false;
  std::string request(kHeaderBytes, '\0');
  request[0] = kBeep;
  return Ask(request, kAnswerMilliseconds) == kDone;
}

}  // namespace desktop
