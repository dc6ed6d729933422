/* Where a process's resident memory is when it ends, by mapping: a library
 * to preload (LD_PRELOAD) into the process, which writes, as the process
 * exits, one line per mapped file (or [heap], [stack], [anonymous]) with its
 * resident kilobytes, into $SMAPS_AT_EXIT.<pid>. Its own mapping is left out.
 * Programs that the process starts inherit it and write files of their own. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_NAMES 64

static const char* const kSelf = "smaps_at_exit";

__attribute__((destructor)) static void WriteResidentMemory(void) {
  const char* prefix = getenv("SMAPS_AT_EXIT");
  if (prefix == NULL || *prefix == '\0') return;
  FILE* smaps = fopen("/proc/self/smaps", "r");
  if (smaps == NULL) return;
  static char names[MAX_NAMES][256];
  static long kilobytes[MAX_NAMES];
  int count = 0;
  int current = -1;
  char line[512];
  while (fgets(line, sizeof line, smaps) != NULL) {
    unsigned long from, to;
    char name[256] = "";
    if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %255[^\n]", &from, &to, name) >= 2 &&
        strchr(line, '-') < strchr(line, ' ')) {
      const char* shown = name[0] != '\0' ? name : "[anonymous]";
      current = -1;
      if (strstr(shown, kSelf) != NULL) continue;
      for (int i = 0; i < count; ++i) {
        if (strcmp(names[i], shown) == 0) current = i;
      }
      if (current < 0 && count < MAX_NAMES) {
        current = count++;
        snprintf(names[current], sizeof names[current], "%s", shown);
        kilobytes[current] = 0;
      }
      continue;
    }
    long rss;
    if (current >= 0 && sscanf(line, "Rss: %ld kB", &rss) == 1) kilobytes[current] += rss;
  }
  fclose(smaps);
  char path[4096];
  snprintf(path, sizeof path, "%s.%d", prefix, (int)getpid());
  FILE* out = fopen(path, "w");
  if (out == NULL) return;
  for (int i = 0; i < count; ++i) {
    if (kilobytes[i] > 0) fprintf(out, "%ld %s\n", kilobytes[i], names[i]);
  }
  fclose(out);
}
