// The system calls through which files are written, programs started and
// connections made, called through one table rather than by name, so that a
// test can make any of them fail (or answer as it chooses) and watch what
// the code above does then. The program never changes the table.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace posix_files {

struct SystemCalls {
  // Files: what a profile write makes, fills and puts in place.
  int (*open)(const char* path, int flags, ...);
  ssize_t (*write)(int descriptor, const void* bytes, size_t size);
  int (*fsync)(int descriptor);
  int (*fchmod)(int descriptor, mode_t mode);
  int (*close)(int descriptor);  // a written file's last chance to report an error
  int (*rename)(const char* from, const char* to);
  // The start of a program.
  int (*stat)(const char* path, struct stat* status);
  int (*access)(const char* path, int mode);
  int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const arguments[],
                     char* const environment[]);
  // Connections: a display's, a compositor's, a box helper's.
  int (*socket)(int domain, int type, int protocol);
  int (*connect)(int descriptor, const struct sockaddr* address, socklen_t length);
  int (*poll)(struct pollfd* descriptors, nfds_t count, int milliseconds);
  ssize_t (*send)(int descriptor, const void* bytes, size_t size, int flags);
  ssize_t (*recv)(int descriptor, void* bytes, size_t size, int flags);
  ssize_t (*recvmsg)(int descriptor, struct msghdr* message, int flags);
};

// The table every such call goes through: the system's own functions,
// unless a test has put others in their place.
SystemCalls& Calls();

// The table as the system gives it, for a test to go back to.
const SystemCalls& SystemsOwnCalls();

}  // namespace posix_files
