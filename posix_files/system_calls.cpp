#include "posix_files/system_calls.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace posix_files {
namespace {

// Each entry is a function of the program's own that calls the system's:
// the table then holds addresses within the program, which a start
// relocates for nothing, where each of the system's would be looked up at
// every start, by runs that never call it too.
int Open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  return ::open(path, flags, mode);
}

constexpr SystemCalls kSystemsOwn{
    .open = Open,
    .write = [](int descriptor, const void* bytes,
                size_t size) { return ::write(descriptor, bytes, size); },
    .fsync = [](int descriptor) { return ::fsync(descriptor); },
    .fchmod = [](int descriptor, mode_t mode) { return ::fchmod(descriptor, mode); },
    .close = [](int descriptor) { return ::close(descriptor); },
    .rename = [](const char* from, const char* to) { return ::rename(from, to); },
    .stat = [](const char* path, struct stat* status) { return ::stat(path, status); },
    .access = [](const char* path, int mode) { return ::access(path, mode); },
    .posix_spawn =
        [](pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
           const posix_spawnattr_t* attributes, char* const arguments[],
           char* const environment[]) {
          return ::posix_spawn(pid, path, actions, attributes, arguments, environment);
        },
    .socket = [](int domain, int type, int protocol) { return ::socket(domain, type, protocol); },
    .connect = [](int descriptor, const struct sockaddr* address,
                  socklen_t length) { return ::connect(descriptor, address, length); },
    .poll = [](struct pollfd* descriptors, nfds_t count,
               int milliseconds) { return ::poll(descriptors, count, milliseconds); },
    .send = [](int descriptor, const void* bytes, size_t size,
               int flags) { return ::send(descriptor, bytes, size, flags); },
    .recv = [](int descriptor, void* bytes, size_t size,
               int flags) { return ::recv(descriptor, bytes, size, flags); },
    .recvmsg = [](int descriptor, struct msghdr* message,
                  int flags) { return ::recvmsg(descriptor, message, flags); },
};

SystemCalls calls = kSystemsOwn;

}  // namespace

SystemCalls& Calls() { return calls; }
const SystemCalls& SystemsOwnCalls() { return kSystemsOwn; }

}  // namespace posix_files
