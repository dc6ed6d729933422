#include "platform/posix/x11/x11_connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/posix/io/monotonic_clock.h"
#include "platform/posix/x11/x11_bytes.h"
#include "platform/posix/x11/x11_display_name.h"
#include "platform/posix/x11/x11_requests.h"
#include "platform/posix/x11/x11_setup.h"
#include "platform/posix/x11/x11_socket.h"
#include "posix_files/file_helpers.h"

namespace x11 {
namespace {

constexpr std::size_t kResponseSize = 32;
constexpr unsigned kError = 0;
constexpr unsigned kReply = 1;
constexpr unsigned kGenericEvent = 35;
constexpr std::size_t kReadChunk = 16384;
// The longest response the program can use: a property of 2^20 32-bit
// units (the most any request asks), with its header. A server that claims
// a longer one is not a display to wait for.
constexpr std::size_t kLongestResponse = kResponseSize + (std::size_t{4} << 20);
// The most replies held at once, not yet taken: far beyond the titles and
// trees of any desktop.
constexpr std::size_t kMostHeld = std::size_t{64} << 20;
// Responses carry 16 bits of the sequence number: no more requests than
// this may be outstanding before the connection waits for the server.
constexpr std::uint64_t kMostOutstanding = 0x8000;

}  // namespace

X11Connection::Sequence X11Connection::Widen(std::uint16_t received, Sequence last) {
  return last - static_cast<std::uint16_t>(static_cast<std::uint16_t>(last) - received);
}

X11Connection::Outcome X11Connection::Open(const char* name) {
  const long long start = io::MonotonicMilliseconds();
  const long long deadline = io::DeadlineAfter(answerMilliseconds_, budget_);
  if (name == nullptr) return Outcome::failed;
  const std::optional<X11DisplayName> parsed = ParseX11DisplayName(name);
  if (!parsed) return Outcome::failed;
  const X11Socket socket = ConnectX11Socket(*parsed, deadline);
  if (budget_ != nullptr) budget_->SpendSince(start);
  if (socket.outcome == X11Socket::Outcome::slow) return Outcome::silent;
  if (socket.outcome == X11Socket::Outcome::failed) return Outcome::failed;
  posix_files::Descriptor connected(socket.descriptor);  // the set-up takes it over
  const std::optional<X11Cookie> cookie = ReadX11Cookie(
      X11AuthorityPath(std::getenv("XAUTHORITY"), std::getenv("HOME")), socket.target);
  return Start(connected.Release(), cookie ? &*cookie : nullptr, parsed->screen, deadline);
}

X11Connection::Outcome X11Connection::Start(int descriptor, const X11Cookie* cookie, int screen,
                                            long long deadline) {
  socket_.Adopt(descriptor);
  out_ = X11SetupRequest(cookie);
  X11Setup setup;
  std::size_t size = 0;
  X11SetupReply reply = X11SetupReply::incomplete;
  if (WriteAll(deadline)) {
    while ((reply = ParseX11SetupReply(in_, &setup, &size)) == X11SetupReply::incomplete &&
           Receive(deadline)) {
    }
  }
  if (reply != X11SetupReply::accepted || screen < 0 ||
      static_cast<std::size_t>(screen) >= setup.roots.size()) {
    const bool silent = timedOut_;
    Lose();
    return silent ? Outcome::silent : Outcome::failed;
  }
  inStart_ = size;
  setUp_ = true;
  root_ = setup.roots[static_cast<std::size_t>(screen)];
  idBase_ = setup.idBase;
  idMask_ = setup.idMask;
  FileResponses();  // anything that came with the set-up reply
  return Outcome::connected;
}

std::uint32_t X11Connection::NewId() {
  // The lowest bit of the mask counts the ids made.
  const std::uint32_t step = idMask_ & (~idMask_ + 1);
  return idBase_ | ((++idsMade_ * step) & idMask_);
}

void X11Connection::Lose() {
  lost_ = true;
  socket_.Close();
  out_.clear();
  entries_.clear();
  replies_.clear();
  open_ = 0;
}

X11Connection::Sequence X11Connection::Queued(bool withReply) {
  if (open_ == 0) {
    // Every reply asked for was taken: the entries start again.
    entries_.clear();
    replies_.clear();
    firstEntry_ = sent_ + 1;
  }
  const Sequence sequence = ++sent_;
  entries_.push_back(Entry{withReply ? State::awaited : State::noReply, 0, 0});
  if (withReply) ++open_;
  if (sent_ - answered_ >= kMostOutstanding && !lost_) {
    // A request with a reply, waited for, brings the count back down.
    x11::GetInputFocus(out_);
    const Sequence sync = ++sent_;
    entries_.push_back(Entry{State::awaited, 0, 0});
    ++open_;
    TakeReply(sync);
  }
  return sequence;
}

std::optional<std::string_view> X11Connection::TakeReply(Sequence sequence) {
  if (lost_ || sequence < firstEntry_ || sequence > sent_) return std::nullopt;
  const std::size_t index = sequence - firstEntry_;
  if (entries_[index].state == State::noReply || entries_[index].state == State::taken) {
    return std::nullopt;
  }
  const long long deadline = io::DeadlineAfter(answerMilliseconds_, budget_);
  if (!out_.empty() && !WriteAll(deadline)) return std::nullopt;
  while (entries_[index].state == State::awaited) {
    if (!Receive(deadline)) return std::nullopt;
  }
  Entry& entry = entries_[index];
  const bool replied = entry.state == State::replied;
  entry.state = State::taken;
  --open_;
  if (!replied) return std::nullopt;
  return std::string_view(replies_).substr(entry.offset, entry.size);
}

bool X11Connection::Flush() {
  if (lost_) return false;
  return out_.empty() || WriteAll(io::DeadlineAfter(answerMilliseconds_, budget_));
}

bool X11Connection::WriteAll(long long deadline) {
  const io::Written written = socket_.WriteAll(out_, deadline, this);
  if (written == io::Written::all) {
    out_.clear();
    return true;
  }
  if (written == io::Written::late) timedOut_ = true;
  Lose();
  return false;
}

int X11Connection::ReadOnce() {
  while (true) {
    if (inStart_ == in_.size()) {
      in_.clear();
      inStart_ = 0;
    } else if (inStart_ >= kReadChunk) {
      in_.erase(0, inStart_);  // what was filed already
      inStart_ = 0;
    }
    // Read straight into the buffer's end: no chunk on the stack.
    const std::size_t had = in_.size();
    in_.resize(had + kReadChunk);
    const ssize_t got = socket_.Receive(in_.data() + had, kReadChunk);
    in_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got > 0) {
      if (setUp_) FileResponses();
      return lost_ ? -1 : 1;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    Lose();  // the server closed the connection, or it failed
    return -1;
  }
}

bool X11Connection::Receive(long long deadline) {
  while (true) {
    const int read = ReadOnce();
    if (read != 0) return read > 0;
    const int ready = socket_.Wait(POLLIN, deadline);
    if (ready > 0) continue;
    if (ready == 0) timedOut_ = true;
    Lose();
    return false;
  }
}

void X11Connection::FileResponses() {
  using bytes::Get16;
  using bytes::Get32;
  using bytes::Get8;
  const std::string_view in(in_);
  while (in.size() - inStart_ >= kResponseSize) {
    const std::string_view response = in.substr(inStart_);
    const unsigned type = Get8(response, 0) & 0x7F;
    const std::size_t size = type == kReply || type == kGenericEvent
                                 ? kResponseSize + 4 * std::size_t{Get32(response, 4)}
                                 : kResponseSize;
    if (size > kLongestResponse || replies_.size() + size > kMostHeld) {
      Lose();
      return;
    }
    if (response.size() < size) break;
    if (type == x11::kPropertyNotify) propertyTime_ = x11::PropertyNotifyTime(response);
    if (type == kReply || type == kError) {
      const Sequence sequence = Widen(static_cast<std::uint16_t>(Get16(response, 2)), sent_);
      if (sequence > sent_) {  // before any request: not an answer to one of ours
        inStart_ += size;
        continue;
      }
      // A request before it that has a reply will not get one any more.
      for (Sequence passed = std::max(answered_ + 1, firstEntry_); passed < sequence; ++passed) {
        Entry& entry = entries_[passed - firstEntry_];
        if (entry.state == State::awaited) entry.state = State::failed;
      }
      if (sequence > answered_) answered_ = sequence;
      if (sequence >= firstEntry_ && sequence <= sent_) {
        Entry& entry = entries_[sequence - firstEntry_];
        if (entry.state == State::awaited && type == kReply) {
          entry.state = State::replied;
          entry.offset = static_cast<std::uint32_t>(replies_.size());
          entry.size = static_cast<std::uint32_t>(size);
          replies_.append(response.substr(0, size));
        } else if (entry.state == State::awaited) {
          entry.state = State::failed;
        }
      }
    }
    inStart_ += size;
  }
}

}  // namespace x11
