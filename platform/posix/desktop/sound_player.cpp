#include "platform/posix/desktop/sound_player.h"

#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/process/child_process.h"

namespace desktop {
namespace {

bool Played(pid_t player) {
  int status = 0;
  pid_t ended = 0;
  do {
    ended = waitpid(player, &status, 0);
  } while (ended < 0 && errno == EINTR);
  return ended == player && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool PlayWatched(const std::string& player, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, void (*ringBell)()) {
  // The player has what the watcher has: its session, its signals at their
  // defaults, its output thrown away.
  process::Child sound;
  sound.program = player;
  sound.arguments = arguments;
  sound.environment = environment;
  // The watcher, a copy of this process that outlives the run's waits and
  // is no child of the run's: it touches nothing of the run and keeps none
  // of its descriptors.
  process::Child watcher;
  watcher.function = [&sound, ringBell] {
    pid_t started = 0;
    if (process::Start(sound, &started) != 0 || !Played(started)) {
      try {
        ringBell();
      } catch (...) {
      }
    }
    return 0;
  };
  watcher.newSession = true;
  watcher.defaultSignals = true;
  watcher.input = watcher.output = watcher.error = process::kNothing;
  watcher.closeOthers = true;
  watcher.collection = process::Collection::notOurs;
  return process::Start(watcher, nullptr) == 0;
}

}  // namespace desktop
