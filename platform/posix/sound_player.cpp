#include "platform/posix/sound_player.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/signal_defaults.h"

namespace posix {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t WaitFor(pid_t child, int* status) {
  pid_t ended = 0;
  do {
    ended = waitpid(child, status, 0);
  } while (ended < 0 && errno == EINTR);
  return ended;
}

// The watcher, a copy of this process that outlives the run's waits: it
// touches nothing of the run, keeps none of its descriptors, and ends with
// _exit.
[[noreturn]] void Watch(const char* player, char* const* argv, char* const* envp,
                        void (*ringBell)()) {
  posix::RestoreDefaultSignals();
  setsid();
  const int nothing = open("/dev/null", O_RDWR);
  if (nothing < 0) _exit(0);
  for (int stream = 0; stream < 3; ++stream) dup2(nothing, stream);
  closefrom(3);
  const pid_t child = fork();
  if (child == 0) {
    execve(player, argv, envp);
    _exit(127);
  }
  int status = 0;
  const bool played = child > 0 && WaitFor(child, &status) == child && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
  if (!played) {
    try {
      ringBell();
    } catch (...) {
    }
  }
  _exit(0);
}

}  // namespace

bool PlayWatched(const std::string& player, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, void (*ringBell)()) {
  // Everything the watcher needs is made before the fork.
  std::vector<std::string> argumentTexts = arguments;
  std::vector<std::string> environmentTexts = environment;
  const std::vector<char*> argv = Pointers(argumentTexts);
  const std::vector<char*> envp = Pointers(environmentTexts);
  // The watcher is a grandchild, so that no process of the run is left to
  // collect it.
  const pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    if (fork() == 0) Watch(player.c_str(), argv.data(), envp.data(), ringBell);
    _exit(0);
  }
  int status = 0;
  return WaitFor(middle, &status) == middle;
}

}  // namespace posix
