/* A preloaded library that makes one heap allocation of the program fail.
 *
 * NVKEYCTL_FAIL_MALLOC_AT=N makes the Nth allocation call (malloc, calloc,
 * realloc, memalign, aligned_alloc, posix_memalign, valloc, pvalloc) answer
 * "no memory", counting from the moment main is entered; with
 * NVKEYCTL_FAIL_MALLOC_ONWARD=1 every call from the Nth on fails, as when
 * memory has run out for good. N unset or 0: nothing fails. At exit the
 * number of calls made (counting those that failed) is written to the file
 * NVKEYCTL_MALLOC_COUNT_FILE, when set, so that a sweep knows where the
 * last allocation lies.
 *
 * Its variables and LD_PRELOAD itself are removed from the environment before
 * main, so that a program the run starts is not preloaded.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static int counting;
static unsigned long made;
static unsigned long failAt;
static int onward;
static char countFile[4096];

/* True when this call is to fail; counts it. */
static int Fails(void) {
  if (!counting) return 0;
  ++made;
  if (failAt == 0) return 0;
  if (made == failAt || (onward && made > failAt)) {
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t size) { return Fails() ? NULL : __libc_malloc(size); }

void* calloc(size_t count, size_t size) { return Fails() ? NULL : __libc_calloc(count, size); }

void* realloc(void* block, size_t size) { return Fails() ? NULL : __libc_realloc(block, size); }

void* memalign(size_t alignment, size_t size) {
  return Fails() ? NULL : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return Fails() ? NULL : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (Fails()) return ENOMEM;
  void* got = __libc_memalign(alignment, size);
  if (got == NULL) return ENOMEM;
  *block = got;
  return 0;
}

void* valloc(size_t size) {
  return Fails() ? NULL : __libc_memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

void* pvalloc(size_t size) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return Fails() ? NULL : __libc_memalign(page, (size + page - 1) / page * page);
}

static void WriteCount(void) {
  if (countFile[0] == '\0') return;
  const int descriptor = open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  char line[32];
  const int length = snprintf(line, sizeof line, "%lu\n", made);
  if (length > 0 && write(descriptor, line, (size_t)length) < 0) {
    /* Nothing to be done: the sweep sees no count. */
  }
  close(descriptor);
}

__attribute__((destructor)) static void AtExit(void) {
  counting = 0;
  WriteCount();
}

typedef int (*MainFunction)(int, char**, char**);
static MainFunction realMain;

static int CountingMain(int argc, char** argv, char** env) {
  const char* at = getenv("NVKEYCTL_FAIL_MALLOC_AT");
  failAt = at != NULL ? strtoul(at, NULL, 10) : 0;
  const char* rest = getenv("NVKEYCTL_FAIL_MALLOC_ONWARD");
  onward = rest != NULL && strcmp(rest, "1") == 0;
  const char* file = getenv("NVKEYCTL_MALLOC_COUNT_FILE");
  if (file != NULL && strlen(file) < sizeof countFile) strcpy(countFile, file);
  unsetenv("NVKEYCTL_FAIL_MALLOC_AT");
  unsetenv("NVKEYCTL_FAIL_MALLOC_ONWARD");
  unsetenv("NVKEYCTL_MALLOC_COUNT_FILE");
  unsetenv("LD_PRELOAD");
  counting = 1;
  return realMain(argc, argv, env);
}

typedef int (*StartFunction)(MainFunction, int, char**, void (*)(void), void (*)(void),
                             void (*)(void), void*);

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*loaderFini)(void), void* stackEnd) {
  /* dlsym answers an object pointer; POSIX lets it be taken as a function. */
  StartFunction start;
  void* symbol = dlsym(RTLD_NEXT, "__libc_start_main");
  memcpy(&start, &symbol, sizeof start);
  realMain = main;
  return start(CountingMain, argc, argv, init, fini, loaderFini, stackEnd);
}
