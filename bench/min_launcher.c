/* The floor of the end-to-end benchmark: a program that does nothing but
 * start /bin/true and end, without waiting for it, as nvkeyctl starts the
 * installer. Built with NEW_SESSION (min_launcher_new_session), it starts it
 * in a new session, as nvkeyctl does. */
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

int main(void) {
  char program[] = "/bin/true";
  char* argv[] = {program, 0};
  pid_t child;
  posix_spawnattr_t* attributes = 0;
#ifdef NEW_SESSION
  posix_spawnattr_t newSession;
  posix_spawnattr_init(&newSession);
  posix_spawnattr_setflags(&newSession, POSIX_SPAWN_SETSID);
  attributes = &newSession;
#endif
  return posix_spawn(&child, program, 0, attributes, argv, environ) == 0 ? 0 : 1;
}
