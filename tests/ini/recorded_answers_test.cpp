// Our profile functions against the Windows answers recorded from the probe
// (the differential test checks, under Wine, that the record is current), so
// that the corpus is checked on machines without Wine too. The answers are
// the superuser's: for other users a file whose permissions the table takes
// away reads otherwise, and its queries are left out.
#include "recorded_answers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.h"
#include "native_answers.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class RecordedAnswers : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    for (Case& parsed : ParseTable(ReadFile(NVKEYCTL_INI_TABLE), error)) {
      if (parsed.IsQuery()) queries_.push_back(parsed);
      cases_.push_back(std::move(parsed));
    }
    ASSERT_EQ(error, "");
    ASSERT_FALSE(queries_.empty());
    recorded_ = ParseRecordedAnswers(ReadFile(NVKEYCTL_INI_ANSWERS));
  }

  std::vector<Case> cases_;
  std::vector<Case> queries_;
  std::vector<RecordedAnswer> recorded_;
};

// A table changed without recording Windows' answers anew is caught here.
TEST_F(RecordedAnswers, AnswerEveryQueryOfTheTableInOrder) {
  ASSERT_EQ(recorded_.size(), queries_.size());
  for (std::size_t i = 0; i < queries_.size(); ++i) {
    EXPECT_EQ(recorded_[i].source, queries_[i].source) << "table line " << queries_[i].line;
  }
}

TEST_F(RecordedAnswers, AreWhatOurFunctionsAnswer) {
  ASSERT_EQ(recorded_.size(), queries_.size());
  TempFolder folder;
  ASSERT_NE(folder.path(), "");
  std::string error;
  ASSERT_TRUE(PrepareFolder(folder.path(), NVKEYCTL_INI_CORPUS, cases_, error)) << error;
  std::set<std::string> modeSet;
  for (const Case& step : cases_) {
    if (step.op == Op::kMode && geteuid() != 0) modeSet.insert(step.file);
  }
  for (std::size_t i = 0; i < queries_.size(); ++i) {
    const std::string ours = AnswerNatively(queries_[i], folder.path());
    if (modeSet.count(queries_[i].file) != 0) continue;
    EXPECT_EQ(ours, recorded_[i].answer)
        << "table line " << queries_[i].line << ": " << Escape(queries_[i].source);
  }
}

}  // namespace
}  // namespace ini_cases
