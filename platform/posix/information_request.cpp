/*
 * Answers the two informational command lines by comparing the sole argument with each and writing
 * a fixed text to standard output. AnswerInformationRequest decides and reports whether it
 * answered, while WriteAll does the output. A failed write does not change the result, so true
 * means that the request was recognised, not that the text arrived.
 */
#include "platform/posix/information_request.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "nvkeyctl_version.h"

namespace posix {
namespace {

constexpr std::string_view kUsage =
    "Usage: nvkeyctl [/z] [/uPROFILE] [/iINSTALLER-COMMAND-LINE]\n"
    "       nvkeyctl --help | --version\n"
    "Starts the installer of a product chosen in the NORVELLA catalog.\n"
    "\n"
    "  /z          show each setting in a message box as it is read\n"
    "  /uPROFILE   the catalog's user profile (default norvella.ini)\n"
    "  /iCOMMAND   what to start: the program up to the first blank, then its\n"
    "              parameters\n"
    "\n"
    "The arguments are joined by single blanks into one command line. Switches\n"
    "start with / or -, their letter is not case-sensitive, the value follows\n"
    "the letter, the last one counts, and unknown switches are ignored. Double\n"
    "quotes group; inside them a backslash escapes \", \\, n, r and t, so\n"
    "\"C:\\windows\\notepad.exe\" is written \"C:\\\\windows\\\\notepad.exe\".\n"
    "Only a command line that is exactly --help or --version is answered here.\n"
    "\n"
    "The profile is looked for in the program's own folder, unless its name\n"
    "begins with a backslash (from the root); a copy installed in /usr/bin is\n"
    "best given /u with a full path.\n"
    "\n"
    "Environment:\n"
    "  NVKEYCTL_BOXES       how boxes are shown: gui, tty, none, file:PATH, auto\n"
    "  NVKEYCTL_TRANSCRIPT  a file to which one JSON line per event is appended\n"
    "\n"
    "Every failure is reported in a message box; the exit status is always 0.\n"
    "See nvkeyctl(1).\n";

constexpr std::string_view kVersion = "nvkeyctl " NVKEYCTL_VERSION "\n";

// Writes all of `text` to standard output, giving up on the first error.
void WriteAll(std::string_view text) {
  // A write may take fewer bytes than offered, so each pass drops what was taken and offers the
  // rest: if 600 of 1000 bytes go out, 400 remain for the next pass.
  while (!text.empty()) {
    ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      // A signal that arrives before any byte is written gives EINTR; nothing was consumed, so the
      // same text is offered again.
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

bool AnswerInformationRequest(int argc, char** argv) {
  // One argument joins to itself; two or more always hold a blank, and no
  // argument gives the empty text.
  if (argc != 2) return false;
  std::string_view command_line = argv[1];
  // The match is exact: `--HELP`, or `--help` with a blank after it, ends in the last branch.
  if (command_line == "--help") {
    WriteAll(kUsage);
  } else if (command_line == "--version") {
    WriteAll(kVersion);
  } else {
    return false;
  }
  return true;
}

}  // namespace posix
