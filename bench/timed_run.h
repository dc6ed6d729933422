/* What the paired drivers (spawn_pair, display_pair) share: a clock, a
 * median, and one timed run of a command. */
#ifndef NVKEYCTL_BENCH_TIMED_RUN_H
#define NVKEYCTL_BENCH_TIMED_RUN_H

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

static inline long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static inline int CompareLong(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static inline long long Median(long long* values, int count) {
  qsort(values, (size_t)count, sizeof *values, CompareLong);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static inline long long Nanoseconds(struct timeval t) {
  return (long long)t.tv_sec * 1000000000LL + (long long)t.tv_usec * 1000LL;
}

/* Collects every child left, including the orphans a subreaper adopted. */
static inline void ReapAll(void) {
  while (waitpid(-1, NULL, 0) > 0 || errno == EINTR) {
  }
}

/* How a peer program is run (spawn_pair --peer): its output goes to
 * /dev/null, and it may end with any status (a search that finds nothing
 * ends with 1). Null for the programs of our own, which must end with 0. */
static posix_spawn_file_actions_t* peerActions = NULL;

/* Runs argv with `environment` until it ends, then collects what it left
 * running; its wall time, CPU time and (when maxrssKb is not null) ru_maxrss.
 * Answers -1, having said why under `driver`'s name, when it could not be
 * started or did not end with 0. */
static inline int TimedRun(const char* driver, char** argv, char** environment,
                           long long* nanoseconds, long long* cpuNanoseconds, long long* maxrssKb) {
  pid_t child;
  const long long start = Now();
  const int error = posix_spawn(&child, argv[0], peerActions, NULL, argv, environment);
  if (error != 0) {
    fprintf(stderr, "%s: cannot start %s: %s\n", driver, argv[0], strerror(error));
    return -1;
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return -1;
  }
  *nanoseconds = Now() - start;
  *cpuNanoseconds = Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime);
  if (maxrssKb != NULL) *maxrssKb = usage.ru_maxrss;
  ReapAll();
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && peerActions == NULL)) {
    fprintf(stderr, "%s: %s did not end with 0\n", driver, argv[0]);
    return -1;
  }
  return 0;
}

#endif
