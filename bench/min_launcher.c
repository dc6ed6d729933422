/* The floor of the end-to-end benchmark: a program that does nothing but
 * start /bin/true and end, without waiting for it, as nvkeyctl starts the
 * installer. */
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

int main(void) {
  char program[] = "/bin/true";
  char* argv[] = {program, 0};
  pid_t child;
  return posix_spawn(&child, program, 0, 0, argv, environ) == 0 ? 0 : 1;
}
