/* Times two commands from their start to their first window mapped on the X
 * display of $DISPLAY, paired and interleaved, and reports the medians.
 *
 *   box_pair RUNS -- COMMAND_A... -- COMMAND_B...
 *
 * The driver watches the root window for MapNotify (no window manager may
 * run: a top-level window is then a child of the root). Each command is
 * started in a process group of its own and killed, with all it started,
 * once its window is mapped; this driver is the subreaper of what is left.
 *
 * Output:
 *   a median_ns=N min_ns=N
 *   b median_ns=N min_ns=N
 *   ratio time=R paired=R
 */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include "timed_run.h"

extern char** environ;

enum { kWaitMilliseconds = 20000 };

/* Throws away the events already queued. */
static void Drain(xcb_connection_t* x) {
  xcb_generic_event_t* event;
  while ((event = xcb_poll_for_event(x)) != NULL) free(event);
}

/* Starts argv and answers the nanoseconds until a window is mapped, or -1. */
static long long TimeToMap(xcb_connection_t* x, char** argv) {
  Drain(x);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child;
  const long long start = Now();
  const int error = posix_spawn(&child, argv[0], NULL, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    fprintf(stderr, "box_pair: cannot start %s: %s\n", argv[0], strerror(error));
    return -1;
  }
  long long mapped = -1;
  const long long deadline = start + (long long)kWaitMilliseconds * 1000000LL;
  while (mapped < 0 && Now() < deadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (event == NULL) {
      if (xcb_connection_has_error(x)) break;
      struct pollfd fd = {xcb_get_file_descriptor(x), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) mapped = Now() - start;
    free(event);
  }
  kill(-child, SIGKILL);
  ReapAll();
  if (mapped < 0) fprintf(stderr, "box_pair: %s mapped no window\n", argv[0]);
  return mapped;
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  int second = 0;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) second = i;
  }
  if (runs < 1 || argc < 6 || strcmp(argv[2], "--") != 0 || second < 4 || second == argc - 1) {
    fprintf(stderr, "usage: box_pair RUNS -- COMMAND_A... -- COMMAND_B...\n");
    return 2;
  }
  argv[second] = NULL;
  char** commands[2] = {&argv[3], &argv[second + 1]};
  xcb_connection_t* x = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(x)) {
    fprintf(stderr, "box_pair: no X display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  long long* times[2];
  long long* pairRatio = calloc((size_t)runs, sizeof(long long));
  for (int c = 0; c < 2; ++c) {
    times[c] = calloc((size_t)runs, sizeof(long long));
    if (times[c] == NULL || pairRatio == NULL) return 1;
  }
  /* A few unrecorded runs first, so that both start from a warm cache. */
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 2; ++c) {
      if (TimeToMap(x, commands[c]) < 0) return 1;
    }
  }
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int c = (i % 2 == 0) ? k : 1 - k;
      times[c][i] = TimeToMap(x, commands[c]);
      if (times[c][i] < 0) return 1;
    }
    pairRatio[i] = times[0][i] * 1000 / times[1][i];
  }
  long long median[2];
  long long least[2];
  for (int c = 0; c < 2; ++c) {
    median[c] = Median(times[c], runs);
    least[c] = times[c][0];
    printf("%c median_ns=%lld min_ns=%lld\n", 'a' + c, median[c], least[c]);
  }
  printf("ratio time=%.3f paired=%.3f\n", (double)median[0] / (double)median[1],
         (double)Median(pairRatio, runs) / 1000.0);
  xcb_disconnect(x);
  return 0;
}
