// The Windows answers to a case table, kept beside it: one line per query,
// the table line, a tab, "=", a tab and the answer.
#pragma once

#include <string>
#include <vector>

#include "case_table.h"

namespace ini_cases {

inline std::string FormatRecordedAnswers(const std::vector<Case>& queries,
                                         const std::vector<std::string>& answers) {
  std::string text;
  for (std::size_t i = 0; i < queries.size() && i < answers.size(); ++i) {
    text += queries[i].source + "\t=\t" + answers[i] + "\n";
  }
  return text;
}

// The answers of a recorded file, in order, with the table lines they answer.
struct RecordedAnswer {
  std::string source;
  std::string answer;
};

inline std::vector<RecordedAnswer> ParseRecordedAnswers(std::string_view text) {
  std::vector<RecordedAnswer> answers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t marker = line.rfind("\t=\t");
    if (marker == std::string_view::npos) continue;
    answers.push_back({std::string(line.substr(0, marker)), std::string(line.substr(marker + 3))});
  }
  return answers;
}

}  // namespace ini_cases
