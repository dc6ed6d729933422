// The one way the POSIX platform starts a process: a description of the
// child, and Start, which makes it so with posix_spawn wherever that can,
// else with fork and exec (nothing but async-signal-safe calls between the
// two).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace process {

// What one of the child's standard streams is.
struct Stream {
  enum class Kind : std::uint8_t { inherited, nothing, descriptor };
  Kind kind = Kind::inherited;
  int descriptor = -1;  // of Kind::descriptor, a descriptor of this process
};
inline constexpr Stream kInherited{};
inline constexpr Stream kNothing{Stream::Kind::nothing};  // /dev/null, read and written
constexpr Stream FromDescriptor(int descriptor) { return {Stream::Kind::descriptor, descriptor}; }

// A descriptor of this process that the child has as `number` (3 or more),
// without close-on-exec.
struct Passed {
  int descriptor;
  int number;
};

// Who collects the child once it has ended.
enum class Collection : std::uint8_t {
  // The caller, with waitpid.
  caller,
  // A later Start, once it has ended; never waited for.
  laterStart,
  // Nobody of this process: it is started from a process in between that
  // ends at once, so that it is never this one's child. Start then gives no
  // pid.
  notOurs,
};

struct Child {
  // What it runs: the executable file `program` (no PATH search, never
  // through a shell), `arguments` its argv (arguments[0] included)...
  std::string program;
  std::vector<std::string> arguments;
  // ...with these NAME=value entries (none given: this process's).
  std::optional<std::vector<std::string>> environment;
  // Or, in place of a program, this function in a copy of this process,
  // its answer the copy's exit status. A copy that starts a child starts it
  // with fork and exec.
  std::function<int()> function;

  // A session of its own, leaving this one's terminal and signals.
  bool newSession = false;
  // No signal blocked and each at its default action, whatever this process
  // blocks or ignores; otherwise the mask and ignored signals are kept.
  bool defaultSignals = false;
  Stream input = kInherited;
  Stream output = kInherited;
  Stream error = kInherited;
  std::vector<Passed> passed;
  // Every descriptor but the standard streams and those passed closed, also
  // those opened without close-on-exec (by a library, say).
  bool closeOthers = false;
  // Empty: this process's working directory.
  std::string directory;
  // Ended (SIGKILL) when this process ends, however it ends, where the
  // system offers it (Linux); for a child of this process (not with
  // Collection::notOurs).
  bool endsWithParent = false;
  Collection collection = Collection::caller;
};

// Starts `child`. Answers 0 once it has started (`*pid` set, 0 for one that
// is not ours), else the errno of the failure, including the failure of its
// exec.
int Start(const Child& child, pid_t* pid);

// Every signal unblocked and at its default action: what defaultSignals
// does, for a child that another library starts. Async-signal-safe.
void RestoreDefaultSignals();

}  // namespace process
