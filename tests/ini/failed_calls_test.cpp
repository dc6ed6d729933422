// A profile write with each of its system calls failing in turn: the file on
// disk is the old one or the new one, never a mix, nothing is left beside
// it, and the answer says which of the two it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"
#include "tests/posix_files/failing_calls.h"

namespace ini_cases {
namespace {

struct FailedWrite {
  const char* what;
  std::optional<std::string> before;  // none: no file yet
  const char* section;
  const char* entry;
  const char* value;
  std::string after;
  std::vector<std::string> mustFail;  // calls the sweep has to reach
};

const FailedWrite kWrites[] = {
    {"a value changed",
     "; kept\r\n[S]\r\nk=1\r\n",
     "S",
     "k",
     "22",
     "; kept\r\n[S]\r\nk=22\r\n",
     {"open", "fchmod", "write", "fsync", "close", "rename"}},
    {"an entry deleted",
     "[S]\r\nk=1\r\nj=2\r\n",
     "S",
     "k",
     nullptr,
     "[S]\r\nj=2\r\n",
     {"open", "fchmod", "write", "fsync", "close", "rename"}},
    {"a new file",
     std::nullopt,
     "S",
     "k",
     "v",
     "[S]\r\nk=v\r\n",
     {"open", "write", "fsync", "close", "rename"}},
};

void PrintTo(const FailedWrite& write, std::ostream* out) { *out << write.what; }

class ProfileWriteFailedCall : public testing::TestWithParam<FailedWrite> {};

// Every call that fails before the new file has taken the old one's place
// fails the write, but for the close of a file that was only read; once it
// has, the write is done whatever fails after.
TEST_P(ProfileWriteFailedCall, LeavesTheOldFileOrTheNewOne) {
  const FailedWrite& write = GetParam();
  std::set<std::string> failedCalls;
  for (int failing = 1;; ++failing) {
    ASSERT_LT(failing, 1000) << "the write never ends its calls";
    TempFolder folder;
    const std::string path = folder / "profile.ini";
    if (write.before) {
      ASSERT_TRUE(WriteBytes(path, *write.before));
      ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    }
    int answer = 0;
    std::string failed;
    std::vector<std::string> made;
    {
      const failing_calls::FailingCalls calls(failing);
      answer = ini::WriteString(write.section, write.entry, write.value, path);
      failed = calls.Failed();
      made = calls.Made();
    }
    SCOPED_TRACE(failed.empty() ? "no call failed"
                                : "call " + std::to_string(failing) + " of " +
                                      std::to_string(made.size()) + " failed: " + failed);
    // The calls made before the failed one (all of them when none failed).
    const auto failedAt = made.begin() + std::min<std::ptrdiff_t>(std::ssize(made), failing - 1);
    const bool inPlace = std::find(made.begin(), failedAt, "rename") != failedAt;
    const bool mustSucceed = failed.empty() || inPlace || failed == "close (not written)";
    EXPECT_EQ(answer, mustSucceed ? 1 : 0);
    const std::optional<std::string> onDisk = ReadBytes(path);
    if (answer != 0) {
      EXPECT_EQ(onDisk, write.after);
    } else {
      EXPECT_EQ(onDisk, write.before);
    }
    const std::vector<std::string> profileOnly{"profile.ini"};
    EXPECT_EQ(Names(folder.path()), onDisk ? profileOnly : std::vector<std::string>{});
    if (failed.empty()) break;
    failedCalls.insert(failed);
  }
  for (const std::string& call : write.mustFail) EXPECT_TRUE(failedCalls.contains(call)) << call;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteFailedCall, testing::ValuesIn(kWrites),
                         [](const testing::TestParamInfo<FailedWrite>& param) {
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace ini_cases
