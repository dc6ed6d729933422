/* Runs one command many times with an X display and without one, in turn, and
 * reports the median wall time of each as spawn_pair does.
 *
 *   display_pair RUNS DISPLAY -- COMMAND...
 *   display_pair RUNS NAME=VALUE -- COMMAND...
 *
 * Side A runs with DISPLAY set to the given name (or the variable NAME set to
 * VALUE: WAYLAND_DISPLAY for a compositor), side B with it removed; the rest
 * of the environment is the same. The runs are paired and
 * interleaved (A B, B A, ...), and every child left behind is collected (this
 * driver is their subreaper) before the next run starts.
 *
 * Output:
 *   a median_ns=N min_ns=N cpu_ns=N
 *   b median_ns=N min_ns=N cpu_ns=N
 *   ratio time=R paired=R cpu=R
 */
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include "timed_run.h"

extern char** environ;

static int RunOnce(char** argv, char** environment, long long* nanoseconds,
                   long long* cpuNanoseconds) {
  return TimedRun("display_pair", argv, environment, nanoseconds, cpuNanoseconds, NULL);
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: display_pair RUNS DISPLAY -- COMMAND...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  char** command = &argv[4];
  /* The two environments: the caller's without the variable, and with it. */
  int size = 0;
  while (environ[size] != NULL) ++size;
  char** with = calloc((size_t)size + 2, sizeof *with);
  char** without = calloc((size_t)size + 1, sizeof *without);
  char* display = malloc(strlen(argv[2]) + sizeof "DISPLAY=");
  if (with == NULL || without == NULL || display == NULL) return 1;
  if (strchr(argv[2], '=') != NULL) {
    strcpy(display, argv[2]);
  } else {
    sprintf(display, "DISPLAY=%s", argv[2]);
  }
  const size_t nameSize = (size_t)(strchr(display, '=') - display) + 1;
  int kept = 0;
  for (int i = 0; i < size; ++i) {
    if (strncmp(environ[i], display, nameSize) != 0) {
      with[kept] = environ[i];
      without[kept] = environ[i];
      ++kept;
    }
  }
  with[kept] = display;
  char** environments[2] = {with, without};
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  long long* wall[2];
  long long* cpu[2];
  long long* pairRatio = calloc((size_t)runs, sizeof(long long));
  for (int c = 0; c < 2; ++c) {
    wall[c] = calloc((size_t)runs, sizeof(long long));
    cpu[c] = calloc((size_t)runs, sizeof(long long));
    if (wall[c] == NULL || cpu[c] == NULL || pairRatio == NULL) return 1;
  }
  /* A few unrecorded runs first, so that both start from a warm cache. */
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 2; ++c) {
      long long t, u;
      if (RunOnce(command, environments[c], &t, &u) != 0) return 1;
    }
  }
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int c = (i % 2 == 0) ? k : 1 - k;
      if (RunOnce(command, environments[c], &wall[c][i], &cpu[c][i]) != 0) return 1;
    }
    pairRatio[i] = wall[0][i] * 1000 / (wall[1][i] > 0 ? wall[1][i] : 1);
  }
  long long medianWall[2], medianCpu[2];
  for (int c = 0; c < 2; ++c) {
    medianWall[c] = Median(wall[c], runs);
    medianCpu[c] = Median(cpu[c], runs);
    printf("%c median_ns=%lld min_ns=%lld cpu_ns=%lld\n", c == 0 ? 'a' : 'b', medianWall[c],
           wall[c][0] /* sorted by Median */, medianCpu[c]);
  }
  printf("ratio time=%.3f paired=%.3f cpu=%.3f\n", (double)medianWall[0] / (double)medianWall[1],
         (double)Median(pairRatio, runs) / 1000.0,
         (double)medianCpu[0] / (double)(medianCpu[1] > 0 ? medianCpu[1] : 1));
  return 0;
}
