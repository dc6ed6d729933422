#include "tests/posix_files/failing_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <set>

#include "posix_files/system_calls.h"

namespace failing_calls {
namespace {

// What each call fails with: an error the system gives for it when the disk
// is full or failing, a permission is missing or memory or processes run
// out. None of them means "not there", which is an answer about a file
// rather than a failure.
constexpr int kOpenError = EACCES;
constexpr int kWriteError = ENOSPC;
constexpr int kFsyncError = EIO;
constexpr int kFchmodError = EPERM;
constexpr int kCloseError = EIO;
constexpr int kRenameError = EIO;
constexpr int kStatError = EACCES;
constexpr int kAccessError = ENOMEM;
constexpr int kSpawnError = EAGAIN;
constexpr int kSocketError = EMFILE;
constexpr int kConnectError = ECONNREFUSED;
constexpr int kPollError = ENOMEM;
constexpr int kSendError = EPIPE;
constexpr int kRecvError = ECONNRESET;

struct State {
  int failing = 0;
  int error = 0;
  std::string failed;
  std::vector<std::string> made;
  std::set<int> written;  // descriptors opened for writing
};
State state;

const posix_files::SystemCalls& Own() { return posix_files::SystemsOwnCalls(); }

// Counts the call `name`; true when it is the one to fail, with errno set.
bool Fails(const char* name, int error) {
  state.made.push_back(name);
  if (static_cast<int>(state.made.size()) != state.failing) return false;
  state.failed = name;
  state.error = error;
  errno = error;
  return true;
}

int Open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (Fails("open", kOpenError)) return -1;
  const int descriptor = Own().open(path, flags, mode);
  if (descriptor >= 0 && (flags & O_ACCMODE) != O_RDONLY) state.written.insert(descriptor);
  return descriptor;
}

ssize_t Write(int descriptor, const void* bytes, size_t size) {
  return Fails("write", kWriteError) ? -1 : Own().write(descriptor, bytes, size);
}

int Fsync(int descriptor) { return Fails("fsync", kFsyncError) ? -1 : Own().fsync(descriptor); }

int Fchmod(int descriptor, mode_t mode) {
  return Fails("fchmod", kFchmodError) ? -1 : Own().fchmod(descriptor, mode);
}

// A close that fails has still let the descriptor go, as Linux's does.
int Close(int descriptor) {
  const bool written = state.written.erase(descriptor) != 0;
  const bool fails = Fails(written ? "close" : "close (not written)", kCloseError);
  const int result = Own().close(descriptor);
  if (!fails) return result;
  errno = kCloseError;
  return -1;
}

int Rename(const char* from, const char* to) {
  return Fails("rename", kRenameError) ? -1 : Own().rename(from, to);
}

int Stat(const char* path, struct stat* status) {
  return Fails("stat", kStatError) ? -1 : Own().stat(path, status);
}

int Access(const char* path, int mode) {
  return Fails("access", kAccessError) ? -1 : Own().access(path, mode);
}

int PosixSpawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes, char* const arguments[],
               char* const environment[]) {
  // posix_spawn answers its error rather than setting errno.
  if (Fails("posix_spawn", kSpawnError)) return kSpawnError;
  return Own().posix_spawn(pid, path, actions, attributes, arguments, environment);
}

int Socket(int domain, int type, int protocol) {
  return Fails("socket", kSocketError) ? -1 : Own().socket(domain, type, protocol);
}

int Connect(int descriptor, const struct sockaddr* address, socklen_t length) {
  return Fails("connect", kConnectError) ? -1 : Own().connect(descriptor, address, length);
}

int Poll(struct pollfd* descriptors, nfds_t count, int milliseconds) {
  return Fails("poll", kPollError) ? -1 : Own().poll(descriptors, count, milliseconds);
}

ssize_t Send(int descriptor, const void* bytes, size_t size, int flags) {
  return Fails("send", kSendError) ? -1 : Own().send(descriptor, bytes, size, flags);
}

ssize_t Recv(int descriptor, void* bytes, size_t size, int flags) {
  return Fails("recv", kRecvError) ? -1 : Own().recv(descriptor, bytes, size, flags);
}

ssize_t Recvmsg(int descriptor, struct msghdr* message, int flags) {
  return Fails("recvmsg", kRecvError) ? -1 : Own().recvmsg(descriptor, message, flags);
}

constexpr posix_files::SystemCalls kFailing{
    .open = Open,
    .write = Write,
    .fsync = Fsync,
    .fchmod = Fchmod,
    .close = Close,
    .rename = Rename,
    .stat = Stat,
    .access = Access,
    .posix_spawn = PosixSpawn,
    .socket = Socket,
    .connect = Connect,
    .poll = Poll,
    .send = Send,
    .recv = Recv,
    .recvmsg = Recvmsg,
};

}  // namespace

FailingCalls::FailingCalls(int failing) {
  state = State{};
  state.failing = failing;
  posix_files::Calls() = kFailing;
}

FailingCalls::~FailingCalls() { posix_files::Calls() = posix_files::SystemsOwnCalls(); }

const std::vector<std::string>& FailingCalls::Made() const { return state.made; }
std::string FailingCalls::Failed() const { return state.failed; }
int FailingCalls::Error() const { return state.error; }

}  // namespace failing_calls
