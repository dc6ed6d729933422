// `nvkeyctl --help` and `nvkeyctl --version`: the two command lines that a
// shell user types to learn what the program is, answered before any run.
#pragma once

namespace posix {

// When the whole command line (the arguments joined by single blanks) is
// exactly `--help` or `--version`, writes the usage or `nvkeyctl VERSION` to
// standard output and returns true: the caller then ends with 0, having
// shown no box, taken no lock and written no transcript line. Any other
// command line returns false and is run by the switch rules. A write that
// fails (a closed pipe, a full disk) is given up silently.
bool AnswerInformationRequest(int argc, char** argv);

}  // namespace posix
