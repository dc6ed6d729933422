/* A preloaded library that sends the program SIGTERM at one chosen moment,
 * so that a test hits the window it is about rather than hoping to.
 *
 * NVKEYCTL_RAISE_AT names the moment:
 *   spawn     right after posix_spawn has started a program, in the parent,
 *             before the call returns;
 *   end-line  right after the end line ({"event":"exit","code":...) has
 *             been written to the transcript;
 *   exit      as the process exits, after main has returned.
 *
 * Its variable and LD_PRELOAD itself are removed from the environment when
 * the library is loaded, so that a program the run starts is not preloaded.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>

static char moment[16];

__attribute__((constructor)) static void ReadMoment(void) {
  const char* at = getenv("NVKEYCTL_RAISE_AT");
  if (at != NULL && strlen(at) < sizeof moment) strcpy(moment, at);
  unsetenv("NVKEYCTL_RAISE_AT");
  unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) static void AtExit(void) {
  if (strcmp(moment, "exit") == 0) raise(SIGTERM);
}

/* The next definition of `name`: libc's. */
static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

typedef int (*SpawnFunction)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                             const posix_spawnattr_t*, char* const[], char* const[]);
typedef ssize_t (*WritevFunction)(int, const struct iovec*, int);

int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const arguments[],
                char* const environment[]) {
  void* symbol = Next("posix_spawn");
  SpawnFunction real;
  memcpy(&real, &symbol, sizeof real);
  const int result = real(child, path, actions, attributes, arguments, environment);
  if (strcmp(moment, "spawn") == 0) raise(SIGTERM);
  return result;
}

ssize_t writev(int descriptor, const struct iovec* parts, int count) {
  static const char kEndLine[] = "{\"event\":\"exit\",\"code\"";
  void* symbol = Next("writev");
  WritevFunction real;
  memcpy(&real, &symbol, sizeof real);
  const ssize_t written = real(descriptor, parts, count);
  if (strcmp(moment, "end-line") == 0 && count > 0 && parts[0].iov_len >= sizeof kEndLine - 1 &&
      memcmp(parts[0].iov_base, kEndLine, sizeof kEndLine - 1) == 0) {
    raise(SIGTERM);
  }
  return written;
}
