// A profile writer for the crash test: writes one entry of a profile through
// the POSIX profile functions, either once or for ever, alternating between
// two values, and tells its parent after each write by one byte on standard
// output. The test kills it at random moments and reads what it left.
//
//   profile_writer once PATH SECTION ENTRY VALUE
//   profile_writer loop PATH SECTION ENTRY VALUE OTHER-VALUE
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "ini/profile.h"

int main(int argc, char** argv) {
  const bool once = argc == 6 && std::strcmp(argv[1], "once") == 0;
  const bool loop = argc == 7 && std::strcmp(argv[1], "loop") == 0;
  if (!once && !loop) {
    std::fputs(
        "usage: profile_writer once PATH SECTION ENTRY VALUE\n"
        "       profile_writer loop PATH SECTION ENTRY VALUE OTHER-VALUE\n",
        stderr);
    return 2;
  }
  // A writer whose test is gone stops, rather than write for ever.
  if (loop && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() == 1)) return 1;
  const std::string path = argv[2];
  for (unsigned long count = 0;; ++count) {
    const char* value = loop && count % 2 == 1 ? argv[6] : argv[5];
    if (ini::WriteString(argv[3], argv[4], value, path) == 0) {
      std::fprintf(stderr, "profile_writer: write %lu failed\n", count);
      return 1;
    }
    if (once) return 0;
    if (write(STDOUT_FILENO, ".", 1) != 1) return 1;
  }
}
