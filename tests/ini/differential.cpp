// The differential profile test: every case of the table answered by the
// real Windows functions (the probe, under Wine) and by ours, on the same
// corpus files; every answer must be the same. Three runs:
//   1. the probe on its own copy of the corpus, writes included;
//   2. our functions on another copy, writes included;
//   3. the probe again, reads only, on the files our writes left, so that
//      Windows must read what we wrote as we read it.
// A "refuse" case is a write that Windows carries out but whose line would
// not read back as that entry (a line break in the value, a name that makes
// the line another entry or a section header): ours answers 0 and leaves the
// file as it was, and every read of that file must answer what Windows reads
// from the file left so (run 3).
// Then the code page conversions themselves are compared, whole (see
// case_table.h).
// The Windows answers are also kept in a file beside the table, so that the
// native unit tests check ours against them where Wine is not installed;
// --record rewrites that file, and without it the test fails when the file
// no longer holds what Windows answers. They are the superuser's answers (as
// CI runs), for whom no permission makes a file unreadable: other users
// cannot record them, and do not check the file against them.
//
//   ini_differential <table> <corpus> <work folder> <answers file> [--record]
//                    -- <probe command...>
//
// The probe command is run with the folder (as Windows names it) and, for
// run 3, --reads-only appended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.h"
#include "cp932/cp932.h"
#include "ini/code_page.h"
#include "native_answers.h"
#include "recorded_answers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ini_cases::Case;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The folder as Wine's Windows programs name it: drive Z: is the root.
std::string WindowsPath(const fs::path& folder) {
  std::string path = "Z:" + fs::absolute(folder).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// Runs the probe with `extra` arguments, `input` on its standard input, and
// gives its answer lines.
bool RunProbe(const std::vector<std::string>& command, const std::vector<std::string>& extra,
              const fs::path& input, const fs::path& output, std::vector<std::string>& answers) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> arguments = command;
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::cerr << "cannot start " << command[0] << "\n";
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "the probe failed (status " << status << ")\n";
    return false;
  }
  answers = SplitLines(ReadFile(output));
  return true;
}

void Report(const Case& query, const char* what, const std::string& expected,
            const std::string& ours) {
  std::cout << "table line " << query.line << ": " << ini_cases::Escape(query.source) << "\n  "
            << what << expected << "\n  ours:    " << ours << "\n";
}

// The files with refused writes; empty with `error` set when such a file is
// written by a "write" case too.
std::set<std::string> RefusedFiles(const std::vector<Case>& queries, std::string& error) {
  std::set<std::string> refused;
  for (const Case& query : queries) {
    if (query.op == ini_cases::Op::kRefuse) refused.insert(query.file);
  }
  for (const Case& query : queries) {
    if (query.op == ini_cases::Op::kWrite && refused.count(query.file) != 0) {
      error = "table line " + std::to_string(query.line) + " writes " + query.file +
              ", which a refused write keeps as it was";
      return {};
    }
  }
  return refused;
}

// Compares the three runs; answers the number of differences and fills
// `expected` with what ours must answer to each query.
int CompareRuns(const std::vector<Case>& queries, const std::set<std::string>& refused,
                const std::vector<std::string>& windows, const std::vector<std::string>& ours,
                const std::vector<std::string>& windowsOnOurs, std::vector<std::string>& expected) {
  std::map<std::string, std::size_t> lastWrite;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    if (queries[i].op == ini_cases::Op::kWrite) lastWrite[queries[i].file] = i;
  }
  int differences = 0;
  expected.clear();
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const Case& query = queries[i];
    const bool keptFile = refused.count(query.file) != 0;
    if (query.op == ini_cases::Op::kRefuse) {
      expected.push_back(ini_cases::WriteAnswer(false));
    } else {
      expected.push_back(keptFile ? windowsOnOurs[i] : windows[i]);
    }
    if (ours[i] != expected[i]) {
      ++differences;
      Report(query, keptFile ? "Windows on the file as it was: " : "Windows: ", expected[i],
             ours[i]);
    }
    // Reads after the file's last write see the same file in run 3.
    const auto written = lastWrite.find(query.file);
    const bool sameFile = written == lastWrite.end() || i > written->second;
    if (!query.IsWrite() && sameFile && windowsOnOurs[i] != ours[i]) {
      ++differences;
      Report(query, "Windows on our file: ", windowsOnOurs[i], ours[i]);
    }
  }
  return differences;
}

bool IsLeadByte(unsigned char byte) { return cp932::IsLeadByte(byte); }

// The code page comparison (see case_table.h) through our conversions.
std::vector<std::string> CodePageLines() {
  namespace code_page = ini::code_page;
  std::vector<std::string> lines;
  for (const std::string& text : ini_cases::CodePageTexts(IsLeadByte)) {
    const char32_t character = code_page::ToUnicode(text);
    std::string back;
    code_page::AppendCanonical(text, back);
    lines.push_back(
        ini_cases::CodePageLine(text, std::u16string(1, static_cast<char16_t>(character)), back));
  }
  for (char32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    std::string bytes;
    code_page::AppendFromUnicode(unit, bytes);
    lines.push_back(ini_cases::CodePageLine(static_cast<char16_t>(unit), bytes));
  }
  return lines;
}

int CompareCodePages(const std::vector<std::string>& windows) {
  const std::vector<std::string> ours = CodePageLines();
  if (windows.size() != ours.size()) {
    std::cout << "code page: the probe gave " << windows.size() << " lines, ours " << ours.size()
              << "\n";
    return 1;
  }
  constexpr int kShown = 20;
  int differences = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (windows[i] == ours[i]) continue;
    if (++differences <= kShown) {
      std::cout << "code page:\n  Windows: " << windows[i] << "\n  ours:    " << ours[i] << "\n";
    }
  }
  if (differences > kShown) std::cout << "code page: " << differences << " differences\n";
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::size_t separator = 0;
  while (separator < arguments.size() && arguments[separator] != "--") ++separator;
  const bool record = separator == 5 && arguments[4] == "--record";
  if ((separator != 4 && !record) || separator + 1 >= arguments.size()) {
    std::cerr << "usage: ini_differential <table> <corpus> <work> <answers> [--record]"
                 " -- <probe command...>\n";
    return 2;
  }
  const fs::path table = arguments[0];
  const fs::path corpus = arguments[1];
  const fs::path work = arguments[2];
  const fs::path answersFile = arguments[3];
  const std::vector<std::string> probe(arguments.begin() + static_cast<long>(separator) + 1,
                                       arguments.end());

  std::string error;
  const std::vector<Case> cases = ini_cases::ParseTable(ReadFile(table), error);
  std::vector<Case> queries;
  for (const Case& query : cases) {
    if (query.IsQuery()) queries.push_back(query);
  }
  const std::set<std::string> refused = RefusedFiles(queries, error);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 2;
  }

  const fs::path windowsFolder = work / "windows";
  const fs::path oursFolder = work / "ours";
  for (const fs::path& folder : {windowsFolder, oursFolder}) {
    if (!ini_cases::PrepareFolder(folder.string(), corpus.string(), cases, error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }

  std::vector<std::string> windows;
  if (!RunProbe(probe, {WindowsPath(windowsFolder)}, table, work / "windows.answers", windows)) {
    return 1;
  }
  std::vector<std::string> ours;
  for (const Case& query : queries) {
    ours.push_back(ini_cases::AnswerNatively(query, oursFolder.string()));
  }
  std::vector<std::string> windowsOnOurs;
  if (!RunProbe(probe, {WindowsPath(oursFolder), "--reads-only"}, table,
                work / "windows-on-ours.answers", windowsOnOurs)) {
    return 1;
  }
  if (windows.size() != queries.size() || windowsOnOurs.size() != queries.size()) {
    std::cerr << "the probe answered " << windows.size() << " and " << windowsOnOurs.size()
              << " of " << queries.size() << " queries\n";
    return 1;
  }
  std::vector<std::string> expected;
  int differences = CompareRuns(queries, refused, windows, ours, windowsOnOurs, expected);

  std::vector<std::string> codePage;
  if (!RunProbe(probe, {"--code-page"}, "/dev/null", work / "code-page.answers", codePage)) {
    return 1;
  }
  differences += CompareCodePages(codePage);

  const std::string recorded = ini_cases::FormatRecordedAnswers(queries, expected);
  if (geteuid() != 0) {
    std::cout << "not the superuser: " << answersFile << " is neither checked nor recorded\n";
    if (record) ++differences;
  } else if (record) {
    std::ofstream(answersFile, std::ios::binary) << recorded;
    std::cout << "recorded " << queries.size() << " Windows answers in " << answersFile << "\n";
  } else if (ReadFile(answersFile) != recorded) {
    ++differences;
    std::cout << answersFile << " does not hold the answers Windows gives now; record them"
              << " (cmake --build build --target ini_record_windows_answers) and check the"
              << " change\n";
  }

  std::cout << queries.size() << " queries, " << differences << " differences\n";
  return differences == 0 ? 0 : 1;
}
