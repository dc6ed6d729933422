/*
 * Runs case table queries against the ini functions and turns the results into answer text.
 * PrepareFolder must come first: it empties the folder, copies the corpus in and carries out the
 * setup lines in table order. AnswerNatively then handles one query per call on the files in that
 * folder. Unless writes are skipped, they change those files, so the order of queries matters.
 */
#include "native_answers.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "ini/profile.h"

namespace ini_cases {
namespace {

// An absent text becomes null while an empty one stays "", so the two reach the call as different
// arguments. The pointer borrows from the optional, which must outlive its use.
const char* Pointer(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

std::string AnswerNatively(const Case& query, const std::string& folder, bool readsOnly) {
  const std::string path = folder + "/" + query.file;
  switch (query.op) {
    case Op::kString: {
      // One spare byte past the buffer, never handed to the call, tells a
      // copy that ran over from one that did not.
      const auto size = static_cast<std::size_t>(query.number);
      std::vector<char> buffer(size + 1, '\xAB');
      const int count =
          ini::GetString(Pointer(query.section), Pointer(query.entry), Pointer(query.text),
                         buffer.data(), static_cast<int>(size), path);
      if (buffer[size] != '\xAB') return "str overrun";
      const auto copied = static_cast<std::size_t>(count);
      // The size test comes first so that the spare byte is never taken for the terminator; with
      // size 0 the answer is therefore not terminated.
      const bool terminated = copied < size && buffer[copied] == '\0';
      return StringAnswer(count, std::string_view(buffer.data(), copied), terminated);
    }
    case Op::kInt:
      return IntAnswer(ini::GetInt(Pointer(query.section), Pointer(query.entry),
                                   static_cast<int>(query.number), path));
    case Op::kWrite:
    case Op::kRefuse:
      if (readsOnly) return kWriteSkipped;
      return WriteAnswer(ini::WriteString(Pointer(query.section), Pointer(query.entry),
                                          Pointer(query.text), path) != 0);
    default:
      return "not a query";
  }
}

namespace {

// Carries out one setup line in `folder`, copying from `corpus`.
bool SetUp(const Case& step, const std::string& folder, const std::string& corpus) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(folder) / step.file;
  std::error_code error;
  switch (step.op) {
    case Op::kCopy:
      return fs::copy_file(fs::path(corpus) / *step.text, path,
                           fs::copy_options::overwrite_existing, error);
    case Op::kFolder:
      // create_directories answers false for a folder that already exists, so the second test lets
      // a repeated setup line succeed.
      return fs::create_directories(path, error) || fs::is_directory(path);
    case Op::kMode:
      return chmod(path.c_str(), static_cast<mode_t>(step.number)) == 0;
    default:
      return false;
  }
}

}  // namespace

bool PrepareFolder(const std::string& folder, const std::string& corpus,
                   const std::vector<Case>& cases, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  fs::remove_all(folder, failure);
  fs::create_directories(folder, failure);
  fs::directory_iterator file(corpus, failure);
  for (; !failure && file != fs::directory_iterator(); file.increment(failure)) {
    if (file->path().extension() != ".ini") continue;
    // Leaving the loop here skips the increment, which would overwrite the copy's error before it
    // is checked below.
    if (!fs::copy_file(file->path(), fs::path(folder) / file->path().filename(), failure)) break;
  }
  if (failure) {
    error = "cannot copy the corpus " + corpus + " to " + folder + ": " + failure.message();
    return false;
  }
  for (const Case& step : cases) {
    if (step.IsQuery()) continue;
    if (!SetUp(step, folder, corpus)) {
      error = "setup failed at table line " + std::to_string(step.line) + ": " + step.source;
      return false;
    }
  }
  return true;
}

}  // namespace ini_cases
