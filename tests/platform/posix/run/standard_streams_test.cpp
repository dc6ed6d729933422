#include "platform/posix/run/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace {

// Runs `check` in a child process with `closed` closed first; true when
// the child answered true.
template <typename Check>
bool InChildWithClosed(int closed, Check check) {
  const pid_t child = fork();
  if (child == 0) {
    close(closed);
    posix::PrepareStandardStreams();
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsDevNull(int descriptor) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error) ==
         "/dev/null";
}

TEST(StandardStreamsTest, AClosedStandardStreamIsOpenedOnDevNullWithItsDirection) {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    const int wanted = descriptor == 0 ? O_RDONLY : O_WRONLY;
    EXPECT_TRUE(InChildWithClosed(descriptor,
                                  [&] {
                                    const int flags = fcntl(descriptor, F_GETFL);
                                    // Inherited by started programs: no close-on-exec.
                                    return IsDevNull(descriptor) && flags != -1 &&
                                           (flags & O_ACCMODE) == wanted &&
                                           fcntl(descriptor, F_GETFD) == 0;
                                  }))
        << "descriptor " << descriptor;
  }
}

TEST(StandardStreamsTest, TheNextFileOpenedTakesNoStandardStreamsNumber) {
  EXPECT_TRUE(InChildWithClosed(2, [] {
    const int next = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    return next > 2;
  }));
}

TEST(StandardStreamsTest, AWriteToAPipeWithoutReaderFailsWithEpipe) {
  EXPECT_TRUE(InChildWithClosed(2, [] {
    int ends[2];
    if (pipe(ends) != 0) return false;
    close(ends[0]);
    const char byte = 'x';
    return write(ends[1], &byte, 1) == -1 && errno == EPIPE;
  }));
}

}  // namespace
