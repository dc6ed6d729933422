#include "platform/posix/detached_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

#include "posix_files/system_calls.h"

extern char** environ;

namespace posix {
namespace {

// The programs started and not yet collected. Only these are ever reaped, so
// that a library's own children are left to the library.
std::vector<pid_t> startedChildren;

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

  int Prepare(const std::string& directory) {
    if (!attributesReady_ || !actionsReady_) return ENOMEM;
    sigset_t signals;
    sigemptyset(&signals);
    if (int error = posix_spawnattr_setsigmask(&attributes_, &signals)) return error;
    // Whatever this process ignores (a toolkit may ignore SIGPIPE, say), the
    // started program begins with every signal at its default.
    sigfillset(&signals);
    if (int error = posix_spawnattr_setsigdefault(&attributes_, &signals)) return error;
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (int error = posix_spawnattr_setflags(&attributes_, flags)) return error;
    if (!directory.empty()) {
      if (int error = posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str())) {
        return error;
      }
    }
    // Descriptors that a library opened without close-on-exec stay here.
    return posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }

  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
  bool attributesReady_ = false;
  bool actionsReady_ = false;
};

}  // namespace

int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& directory, pid_t* pid) {
  SpawnSetup setup;
  if (int error = setup.Prepare(directory)) return error;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ReapFinishedChildren();
  // Room for the new child first: nothing may fail once it has started.
  startedChildren.reserve(startedChildren.size() + 1);
  const int error = posix_files::Calls().posix_spawn(pid, path.c_str(), setup.actions(),
                                                     setup.attributes(), argv.data(), environ);
  if (error == 0) startedChildren.push_back(*pid);
  return error;
}

void ReapFinishedChildren() {
  std::erase_if(startedChildren, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

}  // namespace posix
