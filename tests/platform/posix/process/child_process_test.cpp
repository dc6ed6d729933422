#include "platform/posix/process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "posix_files/system_calls.h"
#include "tests/platform/posix/temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(60);

// A shell that prints what it was started with: its session, its standard
// input, its working directory, its open descriptors (ls lists the shell's
// own while the shell waits for it), and writes to descriptor 5 when it has
// one. The shell unblocks every signal as it starts: a program of its own
// prints the signals.
const char kProbe[] =
    "echo session $(cut -d' ' -f6 /proc/$$/stat)\n"
    "echo input $(readlink /proc/$$/fd/0)\n"
    "echo cwd $(pwd -P)\n"
    "echo probe ${PROBE-none}\n"
    "echo fds\n"
    "ls -1 /proc/$$/fd\n"
    "echo end\n"
    "[ -e /proc/$$/fd/5 ] && echo passed >&5\n"
    "exit 0\n";
const std::vector<std::string> kSignalsProbe{"/bin/grep", "-E", "^Sig(Blk|Ign)",
                                             "/proc/self/status"};

struct Seen {
  pid_t session = 0;
  unsigned long long blocked = 0;
  unsigned long long ignored = 0;
  std::string input;
  std::string directory;
  std::string probe;  // the variable PROBE
  std::set<int> descriptors;
};

Seen Parse(const std::string& output) {
  Seen seen;
  std::istringstream lines(output);
  std::string word;
  while (lines >> word) {
    if (word == "session") lines >> seen.session;
    if (word == "SigBlk:") lines >> std::hex >> seen.blocked >> std::dec;
    if (word == "SigIgn:") lines >> std::hex >> seen.ignored >> std::dec;
    if (word == "input") lines >> seen.input;
    if (word == "cwd") lines >> seen.directory;
    if (word == "probe") lines >> seen.probe;
    if (word == "fds") {
      while (lines >> word && word != "end") seen.descriptors.insert(std::stoi(word));
    }
  }
  return seen;
}

// All `from` gives until its writers close it, waiting at most the deadline.
std::string ReadAll(int from) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{from, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The exit status of `child`, waited for.
int ExitStatus(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

unsigned long long Bit(int signalNumber) { return 1ULL << (signalNumber - 1); }

// The signals a program can use: not those that the C library keeps for
// itself (below SIGRTMIN), which its posix_spawn leaves ignored.
unsigned long long ProgramsSignals(unsigned long long signals) {
  for (int number = 32; number < SIGRTMIN; ++number) signals &= ~Bit(number);
  return signals;
}

// What `child` writes on its standard output until it ends, its exit status
// checked; `*pid` its number.
std::string Output(process::Child child, pid_t* pid) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {};
  child.output = process::FromDescriptor(output[1]);
  const int error = process::Start(child, pid);
  close(output[1]);
  EXPECT_EQ(error, 0);
  const std::string text = error == 0 ? ReadAll(output[0]) : "";
  close(output[0]);
  if (error == 0) {
    EXPECT_EQ(ExitStatus(*pid), 0);
  }
  return text;
}

class ChildProcessTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ASSERT_EQ(std::getenv("PROBE"), nullptr);
    // What the test's process has that a child may or may not get: a
    // blocked signal, an ignored one, a descriptor without close-on-exec.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &mask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &usr2_);
    stray_ = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray_, 0);
  }
  void TearDown() override {
    close(stray_);
    sigaction(SIGUSR2, &usr2_, nullptr);
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    posix_files::Calls() = posix_files::SystemsOwnCalls();
    TempRootTest::TearDown();
  }

  static process::Child Shell(const std::string& script) {
    process::Child child;
    child.program = "/bin/sh";
    child.arguments = {"sh", "-c", script};
    return child;
  }

  sigset_t mask_{};
  struct sigaction usr2_ {};
  int stray_ = -1;
};

TEST_F(ChildProcessTest, EachFieldOfTheDescriptionTakesEffectOnBothWaysOfStarting) {
  struct Row {
    const char* name;
    bool newSession;
    bool defaultSignals;
    bool closeOthers;
    bool inDirectory;
    bool passes;
    bool nothingIn;
    bool ownEnvironment;
  };
  const Row rows[] = {
      {"everything as this process has it", false, false, false, false, false, false, false},
      {"as the installer is started", true, true, true, true, false, false, false},
      {"a descriptor passed beside its streams", false, false, true, false, true, true, true},
      {"signals at their defaults, descriptors kept", false, true, false, true, true, true, true},
  };
  const std::string ownInput = fs::read_symlink("/proc/self/fd/0").string();
  for (const Row& row : rows) {
    // posix_spawn, and fork and exec (which death with the parent needs).
    for (const bool endsWithParent : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (endsWithParent ? ", forked" : ", spawned"));
      int passed[2];
      ASSERT_EQ(pipe2(passed, O_CLOEXEC), 0);
      process::Child child;
      child.newSession = row.newSession;
      child.defaultSignals = row.defaultSignals;
      child.closeOthers = row.closeOthers;
      if (row.inDirectory) child.directory = root_;
      if (row.passes) child.passed = {{passed[1], 5}};
      if (row.nothingIn) child.input = process::kNothing;
      if (row.ownEnvironment) child.environment = {{"PROBE=given", "PATH=/usr/bin:/bin"}};
      child.endsWithParent = endsWithParent;
      child.program = kSignalsProbe[0];
      child.arguments = kSignalsProbe;
      pid_t pid = 0;
      const Seen signals = Parse(Output(child, &pid));
      child.program = "/bin/sh";
      child.arguments = {"sh", "-c", kProbe};
      const Seen seen = Parse(Output(child, &pid));
      close(passed[1]);
      const std::string passedText = ReadAll(passed[0]);
      close(passed[0]);

      EXPECT_EQ(seen.session, row.newSession ? pid : getsid(0));
      if (row.defaultSignals) {
        EXPECT_EQ(ProgramsSignals(signals.blocked), 0U);
        EXPECT_EQ(ProgramsSignals(signals.ignored), 0U);
      } else {
        EXPECT_NE(signals.blocked & Bit(SIGUSR1), 0U);
        EXPECT_NE(signals.ignored & Bit(SIGUSR2), 0U);
      }
      EXPECT_EQ(seen.probe, row.ownEnvironment ? "given" : "none");
      EXPECT_EQ(seen.input, row.nothingIn ? "/dev/null" : ownInput);
      EXPECT_EQ(seen.directory,
                fs::canonical(row.inDirectory ? fs::path(root_) : fs::current_path()).string());
      std::set<int> expected{0, 1, 2};
      if (row.passes) expected.insert(5);
      if (row.closeOthers) {
        EXPECT_EQ(seen.descriptors, expected);
      } else {
        expected.insert(stray_);
        for (const int descriptor : expected) EXPECT_EQ(seen.descriptors.count(descriptor), 1U);
      }
      EXPECT_EQ(passedText, row.passes ? "passed\n" : "");
    }
  }
}

TEST_F(ChildProcessTest, AProgramThatCannotBeExecutedIsAFailedStart) {
  const std::string plain = root_ + "/plain";
  std::ofstream(plain) << "not a program\n";
  struct Row {
    std::string program;
    int error;
  };
  const Row rows[] = {{root_ + "/absent", ENOENT}, {plain, EACCES}, {root_, EACCES}};
  for (const Row& row : rows) {
    for (const bool endsWithParent : {false, true}) {
      SCOPED_TRACE(row.program + (endsWithParent ? ", forked" : ", spawned"));
      process::Child child = Shell("");
      child.program = row.program;
      child.endsWithParent = endsWithParent;
      pid_t pid = -1;
      EXPECT_EQ(process::Start(child, &pid), row.error);
      EXPECT_EQ(pid, -1);
    }
  }
}

TEST_F(ChildProcessTest, ACopyRunsItsFunctionAndStartsChildrenWithoutPosixSpawn) {
  // posix_spawn fails here: a start that uses it fails, one in a copy
  // (fork and exec) does not.
  posix_files::Calls().posix_spawn = [](pid_t*, const char*, const posix_spawn_file_actions_t*,
                                        const posix_spawnattr_t*, char* const[],
                                        char* const[]) { return EAGAIN; };
  pid_t pid = 0;
  EXPECT_EQ(process::Start(Shell("exit 0"), &pid), EAGAIN);

  const process::Child grandchild = Shell("exit 5");
  process::Child copy;
  copy.function = [&grandchild] {
    pid_t started = 0;
    return process::Start(grandchild, &started) == 0 ? ExitStatus(started) + 1 : 0;
  };
  ASSERT_EQ(process::Start(copy, &pid), 0);
  EXPECT_EQ(ExitStatus(pid), 6);
}

TEST_F(ChildProcessTest, AChildThatIsNotOursHasAnotherParent) {
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  process::Child child = Shell("echo $PPID");
  child.output = process::FromDescriptor(output[1]);
  child.collection = process::Collection::notOurs;
  pid_t pid = -1;
  ASSERT_EQ(process::Start(child, &pid), 0);
  close(output[1]);
  const std::string parent = ReadAll(output[0]);
  close(output[0]);
  EXPECT_EQ(pid, 0);
  ASSERT_FALSE(parent.empty());
  EXPECT_NE(std::stol(parent), static_cast<long>(getpid()));
}

TEST_F(ChildProcessTest, AChildThatEndsWithItsParentEndsWhenItsParentEnds) {
  // A copy starts the child and ends; the child's number comes back here.
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  process::Child sleeper = Shell("exec sleep 600");
  sleeper.endsWithParent = true;
  process::Child copy;
  copy.function = [&sleeper, &output] {
    pid_t started = 0;
    if (process::Start(sleeper, &started) != 0) return 1;
    const std::string number = std::to_string(started);
    return write(output[1], number.data(), number.size()) > 0 ? 0 : 1;
  };
  pid_t pid = 0;
  ASSERT_EQ(process::Start(copy, &pid), 0);
  close(output[1]);
  const std::string number = ReadAll(output[0]);
  close(output[0]);
  ASSERT_EQ(ExitStatus(pid), 0);
  ASSERT_FALSE(number.empty());
  const pid_t child = std::stoi(number);
  // Its end, waited for: a process's descriptor is readable once it has
  // ended (one that cannot be had is of a process gone already).
  const int ending = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (ending >= 0) {
    pollfd ended{ending, POLLIN, 0};
    EXPECT_EQ(poll(&ended, 1, static_cast<int>(kDeadline / std::chrono::milliseconds(1))), 1)
        << "the child outlived its parent";
    close(ending);
  } else {
    EXPECT_EQ(errno, ESRCH);
  }
  kill(child, SIGKILL);
}

}  // namespace
