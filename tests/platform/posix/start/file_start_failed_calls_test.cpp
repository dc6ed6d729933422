// A start with each of its system calls failing in turn: the shell's number
// for the failed call and nothing started, and the start's answer only when
// the program has started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/paths/dos_path.h"
#include "platform/posix/start/file_start.h"
#include "platform/posix/start/shell_errors.h"
#include "tests/platform/posix/temp_root.h"
#include "tests/posix_files/failing_calls.h"

namespace {

namespace fs = std::filesystem;
using namespace posix::shell_error;

// What the started program writes to a FIFO, read as it comes; empty when
// nothing comes within a generous deadline.
std::string WhatTheProgramWrites(int reader) {
  constexpr int kDeadlineMilliseconds = 60'000;
  std::string written;
  pollfd ready{reader, POLLIN, 0};
  while (poll(&ready, 1, kDeadlineMilliseconds) == 1) {
    char bytes[64];
    const ssize_t count = read(reader, bytes, sizeof bytes);
    if (count <= 0) break;  // the program has closed it
    written.append(bytes, static_cast<std::size_t>(count));
  }
  return written;
}

class ShellStartFailedCallTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    fs::create_directories(root_ + "/install");
    fs::create_directories(root_ + "/work");
    const std::string program = root_ + "/install/start.sh";
    std::ofstream(program) << "#!/bin/sh\necho \"$2\" > \"$1\"\n";
    fs::permissions(program, static_cast<fs::perms>(0755));
    previousDirectory_ = fs::current_path();
    fs::current_path(root_ + "/work");
    const char* path = std::getenv("PATH");
    previousPath_ = path != nullptr ? path : "";
    setenv("PATH", (root_ + "/install").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", previousPath_.c_str(), 1);
    fs::current_path(previousDirectory_);
    TempRootTest::TearDown();
  }

  fs::path previousDirectory_;
  std::string previousPath_;
};

TEST_F(ShellStartFailedCallTest, AnswersTheFailedCallsNumberAndStartsOnlyWhenNoneFailed) {
  const std::string install = posix::PosixToDosSeparators(root_ + "/install").value();
  struct Row {
    const char* what;
    std::string file;
    std::string directory;
    // The calls the start makes, in order, and its answer when each fails
    // (stat with EACCES, access with ENOMEM, posix_spawn with EAGAIN).
    std::vector<std::pair<std::string, std::uint16_t>> calls;
  };
  const std::vector<Row> rows = {
      {"named with its folder",
       install + "\\start.sh",
       install,
       {{"stat", kAccessDenied},  // the default directory
        {"access", kAccessDenied},
        {"stat", kAccessDenied},  // the file where it is named
        {"stat", kAccessDenied},  // whether it is a program
        {"access", kOutOfMemory},
        {"posix_spawn", kOutOfMemory}}},
      {"named alone, in the default directory",
       "start.sh",
       install,
       {{"stat", kAccessDenied},
        {"access", kAccessDenied},
        {"stat", kAccessDenied},  // the file in the default directory
        {"access", kOutOfMemory},
        {"stat", kAccessDenied},
        {"access", kOutOfMemory},
        {"posix_spawn", kOutOfMemory}}},
      {"named alone, along PATH",
       "start.sh",
       "",
       {{"stat", kAccessDenied},  // the file in the working directory
        {"stat", kAccessDenied},  // along PATH: not to be seen, the last answer
        {"access", kOutOfMemory},
        {"stat", kAccessDenied},
        {"access", kOutOfMemory},
        {"posix_spawn", kOutOfMemory}}},
  };
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Row& row = rows[index];
    SCOPED_TRACE(row.what);
    const std::string fifo = root_ + "/started-" + std::to_string(index);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Open before the program: its open for writing then does not wait.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (int failing = 1;; ++failing) {
      ASSERT_LE(static_cast<std::size_t>(failing), row.calls.size() + 1) << "more calls";
      const std::string parameters = "\"" + fifo + "\" " + std::to_string(failing);
      std::uint16_t answer = 0;
      std::string failed;
      {
        const failing_calls::FailingCalls calls(failing);
        answer =
            posix::ShellStart(row.file.c_str(), parameters.c_str(), row.directory.c_str(), "UTF-8");
        failed = calls.Failed();
      }
      if (failed.empty()) {
        EXPECT_EQ(static_cast<std::size_t>(failing), row.calls.size() + 1) << "fewer calls";
        EXPECT_EQ(answer, kStarted);
        // This run's program alone has written: none of the failed starts ran one.
        EXPECT_EQ(WhatTheProgramWrites(reader), std::to_string(failing) + "\n");
        break;
      }
      const auto& [call, expected] = row.calls[static_cast<std::size_t>(failing) - 1];
      EXPECT_EQ(failed, call) << "call " << failing;
      EXPECT_EQ(answer, expected) << "call " << failing << ", " << failed;
    }
    close(reader);
  }
}

}  // namespace
