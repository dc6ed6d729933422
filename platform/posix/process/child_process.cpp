#include "platform/posix/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>

#include "posix_files/system_calls.h"

extern char** environ;

namespace process {
namespace {

// The children to collect once they have ended (Collection::laterStart).
// Only these are ever reaped, so that a library's own children are left to
// the library.
std::vector<pid_t> startedChildren;

// True in a copy of this process that runs a Child's function: posix_spawn
// is never called there, as after a fork only async-signal-safe calls are.
bool insideCopy = false;

void ReapFinishedChildren() {
  std::erase_if(startedChildren, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

pid_t WaitFor(pid_t child, int* status) {
  pid_t ended = 0;
  do {
    ended = waitpid(child, status, 0);
  } while (ended < 0 && errno == EINTR);
  return ended;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The descriptors the child is given, prepared in this process: each a
// close-on-exec copy above every number the child is given, so that putting
// one in its place never overwrites another still to be put.
class Descriptors {
 public:
  struct Move {
    int from;
    int to;
  };

  Descriptors() = default;
  ~Descriptors() {
    for (const int descriptor : opened_) close(descriptor);
  }
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;

  int Prepare(const Child& child) {
    highest_ = 2;
    for (const Passed& passed : child.passed) highest_ = std::max(highest_, passed.number);
    for (const Passed& passed : child.passed) kept_.push_back(passed.number);
    const Stream streams[] = {child.input, child.output, child.error};
    for (int number = 0; number < 3; ++number) {
      if (int error = Put(streams[number], number)) return error;
    }
    for (const Passed& passed : child.passed) {
      if (int error = PutCopy(passed.descriptor, passed.number)) return error;
    }
    return 0;
  }

  // `descriptor`, this process's own, moved above every number the child is
  // given and kept open in the child when it closes the others; the caller
  // closes it. -1 when it could not be moved (errno set).
  int KeepAbove(int descriptor) {
    const int moved = Above(descriptor);
    if (moved >= 0) kept_.push_back(moved);
    return moved;
  }

  const std::vector<Move>& Moves() const { return moves_; }
  // The numbers above the standard streams that the child keeps when it
  // closes the others, and the highest number it keeps.
  const std::vector<int>& Kept() const { return kept_; }
  int LastKept() const {
    return kept_.empty() ? 2 : std::max(2, *std::max_element(kept_.begin(), kept_.end()));
  }

 private:
  int Put(const Stream& stream, int number) {
    switch (stream.kind) {
      case Stream::Kind::inherited:
        return 0;
      case Stream::Kind::descriptor:
        return PutCopy(stream.descriptor, number);
      case Stream::Kind::nothing:
        if (nothing_ < 0) {
          nothing_ = Above(open("/dev/null", O_RDWR | O_CLOEXEC));
          if (nothing_ < 0) return errno;
          opened_.push_back(nothing_);
        }
        moves_.push_back({nothing_, number});
        return 0;
    }
    return EINVAL;
  }

  int PutCopy(int descriptor, int number) {
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, highest_ + 1);
    if (copy < 0) return errno;
    opened_.push_back(copy);
    moves_.push_back({copy, number});
    return 0;
  }

  // `descriptor` (closed here unless it is the answer) above the child's
  // numbers; -1 when it is not there or could not be moved.
  int Above(int descriptor) const {
    if (descriptor < 0 || descriptor > highest_) return descriptor;
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, highest_ + 1);
    const int error = errno;
    close(descriptor);
    errno = error;
    return copy;
  }

  int highest_ = 2;
  int nothing_ = -1;
  std::vector<int> opened_;
  std::vector<Move> moves_;
  std::vector<int> kept_;
};

// posix_spawn's attributes and file actions, released when they go.
class SpawnSetup {
 public:
  SpawnSetup() {
    attributesReady_ = posix_spawnattr_init(&attributes_) == 0;
    actionsReady_ = posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attributesReady_) posix_spawnattr_destroy(&attributes_);
    if (actionsReady_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int Prepare(const Child& child, const Descriptors& descriptors) {
    if (!attributesReady_ || !actionsReady_) return ENOMEM;
    short flags = 0;
    if (child.newSession) flags |= POSIX_SPAWN_SETSID;
    if (child.defaultSignals) {
      sigset_t signals;
      sigemptyset(&signals);
      if (int error = posix_spawnattr_setsigmask(&attributes_, &signals)) return error;
      sigfillset(&signals);
      if (int error = posix_spawnattr_setsigdefault(&attributes_, &signals)) return error;
      flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }
    if (int error = posix_spawnattr_setflags(&attributes_, flags)) return error;
    if (!child.directory.empty()) {
      if (int error = posix_spawn_file_actions_addchdir_np(&actions_, child.directory.c_str())) {
        return error;
      }
    }
    for (const Descriptors::Move& move : descriptors.Moves()) {
      if (int error = posix_spawn_file_actions_adddup2(&actions_, move.from, move.to)) {
        return error;
      }
    }
    if (!child.closeOthers) return 0;
    const std::vector<int>& kept = descriptors.Kept();
    const int last = descriptors.LastKept();
    for (int number = 3; number < last; ++number) {
      if (std::find(kept.begin(), kept.end(), number) != kept.end()) continue;
      if (int error = posix_spawn_file_actions_addclose(&actions_, number)) return error;
    }
    return posix_spawn_file_actions_addclosefrom_np(&actions_, last + 1);
  }

  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
  bool attributesReady_ = false;
  bool actionsReady_ = false;
};

// All a forked child needs, made before the fork.
struct ForkPlan {
  const Child& child;
  char* const* argv;
  char* const* envp;
  const Descriptors& descriptors;
  int report;  // -1: none
  pid_t parent;
  sigset_t parentMask;
};

[[noreturn, gnu::cold]] void FailInChild(const ForkPlan& plan, int error) {
  if (plan.report >= 0) {
    while (write(plan.report, &error, sizeof error) < 0 && errno == EINTR) {
    }
  }
  _exit(127);
}

// The forked child's life up to its exec (or its function's end): only
// async-signal-safe calls but for the function's own.
[[noreturn, gnu::cold]] void BecomeChild(const ForkPlan& plan) {
  const Child& child = plan.child;
#ifdef __linux__
  if (child.endsWithParent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the request was made.
    if (getppid() != plan.parent) _exit(127);
  }
#endif
  if (child.newSession) setsid();
  // Every signal is blocked here: dispositions are set before any can come.
  if (child.defaultSignals) {
    RestoreDefaultSignals();
  } else {
    if (!child.function) {
      // A handler of this process's must not run in the child before its
      // exec, which would reset it anyway.
      for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(number, &action, nullptr);
      }
    }
    sigprocmask(SIG_SETMASK, &plan.parentMask, nullptr);
  }
  if (!child.directory.empty() && chdir(child.directory.c_str()) != 0) FailInChild(plan, errno);
  const std::vector<Descriptors::Move>& moves = plan.descriptors.Moves();
  for (const Descriptors::Move& move : moves) {
    if (dup2(move.from, move.to) < 0) FailInChild(plan, errno);
  }
  for (const Descriptors::Move& move : moves) close(move.from);
  if (child.closeOthers) {
    const std::vector<int>& kept = plan.descriptors.Kept();
    const int last = plan.descriptors.LastKept();
    for (int number = 3; number < last; ++number) {
      if (std::find(kept.begin(), kept.end(), number) == kept.end()) close(number);
    }
    closefrom(last + 1);
  }
  if (child.function) {
    insideCopy = true;
    _exit(child.function());
  }
  execve(child.program.c_str(), plan.argv, plan.envp);
  FailInChild(plan, errno);
}

// The error a forked child wrote before it ended, or 0 once the pipe closes
// at its exec.
int ReportedError(int report) {
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == sizeof error ? error : 0;
}

// Rare (the box helper, a sound, a document opened by GIO): laid out with
// the code that a plain run never executes, apart from the posix_spawn path
// that starts the installer.
[[gnu::cold, gnu::noinline]] int ForkAndExec(const Child& child, char* const* argv,
                                             char* const* envp, Descriptors& descriptors,
                                             pid_t* pid) {
  // Where the child tells of a failed exec: the read end here, the write
  // end (close-on-exec) in the child. A function has no exec to tell of.
  int reportEnds[2] = {-1, -1};
  if (!child.function) {
    if (pipe2(reportEnds, O_CLOEXEC) != 0) return errno;
    reportEnds[1] = descriptors.KeepAbove(reportEnds[1]);
    if (reportEnds[1] < 0) {
      const int error = errno;
      close(reportEnds[0]);
      return error;
    }
  }
  ForkPlan plan{child, argv, envp, descriptors, reportEnds[1], getpid(), {}};
  // No handler of this process's runs in the child, blocked from the fork
  // until the child has set its signals.
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &plan.parentMask);
  pid_t started = fork();
  if (started == 0) {
    if (child.collection != Collection::notOurs) BecomeChild(plan);
    const pid_t grandchild = fork();
    if (grandchild == 0) BecomeChild(plan);
    _exit(grandchild > 0 ? 0 : 1);
  }
  const int forkError = errno;
  sigprocmask(SIG_SETMASK, &plan.parentMask, nullptr);
  if (started < 0) {
    if (reportEnds[0] >= 0) {
      close(reportEnds[0]);
      close(reportEnds[1]);
    }
    return forkError;
  }
  int error = 0;
  if (child.collection == Collection::notOurs) {
    int status = 0;
    if (WaitFor(started, &status) != started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error = EAGAIN;
    }
    started = 0;
  }
  if (reportEnds[0] >= 0) {
    // This process's write end goes first, so that the read ends with the
    // child's exec.
    close(reportEnds[1]);
    if (error == 0) error = ReportedError(reportEnds[0]);
    close(reportEnds[0]);
    if (error != 0 && started > 0) WaitFor(started, nullptr);
  }
  if (error == 0) *pid = started;
  return error;
}

}  // namespace

void RestoreDefaultSignals() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) sigaction(number, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int Start(const Child& child, pid_t* pid) {
  pid_t unused = 0;
  if (pid == nullptr) pid = &unused;
  Descriptors descriptors;
  if (int error = descriptors.Prepare(child)) return error;
  const std::vector<char*> argv = Pointers(child.arguments);
  const std::vector<char*> envp =
      child.environment ? Pointers(*child.environment) : std::vector<char*>();
  char* const* environment = child.environment ? envp.data() : environ;
  const bool collectedLater = child.collection == Collection::laterStart;
  if (collectedLater) {
    ReapFinishedChildren();
    // Room for the new child first: nothing may fail once it has started.
    startedChildren.reserve(startedChildren.size() + 1);
  }
  int error = 0;
  // posix_spawn cannot end the child with its parent, nor start it from a
  // process in between, nor run a function; nor is it called in a copy.
  if (child.function || child.endsWithParent || child.collection == Collection::notOurs ||
      insideCopy) {
    error = ForkAndExec(child, argv.data(), environment, descriptors, pid);
  } else {
    SpawnSetup setup;
    error = setup.Prepare(child, descriptors);
    if (error == 0) {
      error = posix_files::Calls().posix_spawn(pid, child.program.c_str(), setup.actions(),
                                               setup.attributes(), argv.data(), environment);
    }
  }
  if (error == 0 && collectedLater) startedChildren.push_back(*pid);
  return error;
}

}  // namespace process
