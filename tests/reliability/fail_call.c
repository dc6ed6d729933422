/* A preloaded library that makes a file system call of the program fail.
 *
 * NVKEYCTL_FAIL_CALL names the call (stat, access or pthread_create),
 * NVKEYCTL_FAIL_PATH the end of the paths whose calls fail (any thread's
 * creation fails), NVKEYCTL_FAIL_ERRNO the error number they fail with.
 * Every such call fails; every other goes through.
 *
 * Its variables and LD_PRELOAD itself are removed from the environment when
 * the library is loaded, so that a program the run starts is not preloaded.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char call[16];
static char suffix[4096];
static int error;

__attribute__((constructor)) static void ReadPlan(void) {
  const char* name = getenv("NVKEYCTL_FAIL_CALL");
  const char* path = getenv("NVKEYCTL_FAIL_PATH");
  const char* number = getenv("NVKEYCTL_FAIL_ERRNO");
  if (name != NULL && path != NULL && number != NULL && strlen(name) < sizeof call &&
      strlen(path) < sizeof suffix) {
    strcpy(call, name);
    strcpy(suffix, path);
    error = atoi(number);
  }
  unsetenv("NVKEYCTL_FAIL_CALL");
  unsetenv("NVKEYCTL_FAIL_PATH");
  unsetenv("NVKEYCTL_FAIL_ERRNO");
  unsetenv("LD_PRELOAD");
}

/* The next definition of `name`: libc's. */
static void* Next(const char* name, void* function) {
  if (function == NULL) {
    function = dlsym(RTLD_NEXT, name);
  }
  return function;
}

/* True when the call `name` about `path` is to fail; sets errno. */
static int Fails(const char* name, const char* path) {
  if (error == 0 || strcmp(call, name) != 0) return 0;
  if (path == NULL) return 1;
  const size_t length = strlen(path);
  const size_t end = strlen(suffix);
  if (length < end || strcmp(path + length - end, suffix) != 0) return 0;
  errno = error;
  return 1;
}

typedef int (*StatFunction)(const char*, struct stat*);
typedef int (*AccessFunction)(const char*, int);

int stat(const char* path, struct stat* status) {
  static void* real;
  if (Fails("stat", path)) return -1;
  real = Next("stat", real);
  StatFunction function;
  memcpy(&function, &real, sizeof function);
  return function(path, status);
}

int access(const char* path, int mode) {
  static void* real;
  if (Fails("access", path)) return -1;
  real = Next("access", real);
  AccessFunction function;
  memcpy(&function, &real, sizeof function);
  return function(path, mode);
}

typedef int (*ThreadFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  static void* real;
  if (Fails("pthread_create", NULL)) return error;
  real = Next("pthread_create", real);
  ThreadFunction function;
  memcpy(&function, &real, sizeof function);
  return function(thread, attributes, start, argument);
}
