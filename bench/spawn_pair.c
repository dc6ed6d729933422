/* Runs two commands in turn, many times, and reports for each the median wall
 * time from start to end and the median peak resident memory.
 *
 *   spawn_pair [--no-memory] [--peer] RUNS -- COMMAND A... -- COMMAND B...
 *
 * The runs are paired and interleaved (A B, B A, A B, ...) so that a drift of
 * the machine meets both alike. The time of a run ends when the command ends:
 * a program it started and left running is not waited for in the time, but
 * it is collected (this driver is their subreaper) before the next run starts,
 * so no run shares the machine with the rest of the one before.
 *
 * Peak memory is read two ways. maxrss_kb is ru_maxrss as wait4 reports it;
 * it cannot read below the peak of this driver at the moment of the fork.
 * hwm_kb is the command's own peak resident set, VmHWM of /proc/PID/status
 * read when the command stops at its exit: the command is traced (its own
 * children are not), and the stop at the exit would be part of its time, so
 * these are separate runs, paired and interleaved in the same way, after the
 * timed ones. --no-memory leaves them out (hwm_kb is then 0).
 *
 * --peer runs both commands with their output to /dev/null, and takes any
 * exit status (a peer's search that finds nothing ends with 1); it implies
 * --no-memory.
 *
 * Output, one line per command and one for the ratios of A to B:
 *   a median_ns=N min_ns=N cpu_ns=N maxrss_kb=N hwm_kb=N
 *   b median_ns=N min_ns=N cpu_ns=N maxrss_kb=N hwm_kb=N
 *   ratio time=R paired=R cpu=R maxrss=R hwm=R
 * cpu_ns is the median user and system time of the command itself; `paired`
 * the median of the time ratios of the pairs (each A run over the B run next
 * to it), which a load that comes and goes disturbs less than the medians.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "timed_run.h"

extern char** environ;

static int RunOnce(char** argv, long long* nanoseconds, long long* cpuNanoseconds,
                   long long* maxrssKb) {
  return TimedRun("spawn_pair", argv, environ, nanoseconds, cpuNanoseconds, maxrssKb);
}

/* VmHWM of process `pid` in KB, or -1. */
static long long PeakResidentKb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return -1;
  long long kilobytes = -1;
  char line[256];
  while (fgets(line, sizeof line, status) != NULL) {
    if (sscanf(line, "VmHWM: %lld kB", &kilobytes) == 1) break;
  }
  fclose(status);
  return kilobytes;
}

/* Runs the command traced, and reads its peak resident set at its exit stop.
 * Only the command is traced: no fork, vfork or clone option is set, so the
 * programs it starts run as they would. */
static int RunTraced(char** argv, long long* hwmKb) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execve(argv[0], argv, environ);
    _exit(127);
  }
  *hwmKb = -1;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, 0) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      *hwmKb = PeakResidentKb(child);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      /* The command started another program in its place: measured is
       * the last one. */
    } else if (WSTOPSIG(status) == SIGTRAP && *hwmKb == -1) {
      /* The stop after the exec: from here on, stop at the exit too. */
      ptrace(PTRACE_SETOPTIONS, child, NULL,
             (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
      *hwmKb = -2;
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, NULL, (void*)(long)deliver);
  }
  ReapAll();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || *hwmKb < 0) {
    fprintf(stderr, "spawn_pair: %s did not end with 0 under trace\n", argv[0]);
    return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  int memoryRuns = 1;
  posix_spawn_file_actions_t toNull;
  for (; argc > 1 && strncmp(argv[1], "--", 2) == 0 && argv[1][2] != '\0'; --argc, ++argv) {
    if (strcmp(argv[1], "--no-memory") == 0) {
      memoryRuns = 0;
    } else if (strcmp(argv[1], "--peer") == 0) {
      memoryRuns = 0;
      posix_spawn_file_actions_init(&toNull);
      posix_spawn_file_actions_addopen(&toNull, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&toNull, 2, "/dev/null", O_WRONLY, 0);
      peerActions = &toNull;
    } else {
      break;
    }
  }
  if (argc < 5 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr,
            "usage: spawn_pair [--no-memory] [--peer] RUNS -- COMMAND A... -- COMMAND B...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  char** commands[2] = {&argv[3], NULL};
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      commands[1] = &argv[i + 1];
      break;
    }
  }
  if (runs < 1 || commands[1] == NULL || commands[1][0] == NULL || commands[0][0] == NULL) {
    fprintf(stderr,
            "usage: spawn_pair [--no-memory] [--peer] RUNS -- COMMAND A... -- COMMAND B...\n");
    return 2;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  long long* wall[2];
  long long* cpu[2];
  long long* memory[2];
  long long* peak[2];
  long long* pairRatio = calloc((size_t)runs, sizeof(long long));
  for (int c = 0; c < 2; ++c) {
    wall[c] = calloc((size_t)runs, sizeof(long long));
    cpu[c] = calloc((size_t)runs, sizeof(long long));
    memory[c] = calloc((size_t)runs, sizeof(long long));
    peak[c] = calloc((size_t)runs, sizeof(long long));
    if (wall[c] == NULL || cpu[c] == NULL || memory[c] == NULL || peak[c] == NULL ||
        pairRatio == NULL)
      return 1;
  }
  /* A few unrecorded runs first, so that both start from a warm cache. */
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 2; ++c) {
      long long t, u, m;
      if (RunOnce(commands[c], &t, &u, &m) != 0) return 1;
    }
  }
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int c = (i % 2 == 0) ? k : 1 - k;
      if (RunOnce(commands[c], &wall[c][i], &cpu[c][i], &memory[c][i]) != 0) return 1;
    }
    /* Ratios kept in thousandths, to share the median of whole numbers. */
    pairRatio[i] = wall[0][i] * 1000 / (wall[1][i] > 0 ? wall[1][i] : 1);
  }
  for (int i = 0; i < runs * memoryRuns; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int c = (i % 2 == 0) ? k : 1 - k;
      if (RunTraced(commands[c], &peak[c][i]) != 0) return 1;
    }
  }
  long long medianWall[2], medianCpu[2], medianMemory[2], medianPeak[2];
  for (int c = 0; c < 2; ++c) {
    medianWall[c] = Median(wall[c], runs);
    medianCpu[c] = Median(cpu[c], runs);
    medianMemory[c] = Median(memory[c], runs);
    medianPeak[c] = Median(peak[c], runs);
    printf("%c median_ns=%lld min_ns=%lld cpu_ns=%lld maxrss_kb=%lld hwm_kb=%lld\n",
           c == 0 ? 'a' : 'b', medianWall[c], wall[c][0] /* sorted by Median */, medianCpu[c],
           medianMemory[c], medianPeak[c]);
  }
  printf("ratio time=%.3f paired=%.3f cpu=%.3f maxrss=%.3f hwm=%.3f\n",
         (double)medianWall[0] / (double)medianWall[1], (double)Median(pairRatio, runs) / 1000.0,
         (double)medianCpu[0] / (double)(medianCpu[1] > 0 ? medianCpu[1] : 1),
         (double)medianMemory[0] / (double)medianMemory[1],
         (double)medianPeak[0] / (double)(medianPeak[1] > 0 ? medianPeak[1] : 1));
  return 0;
}
