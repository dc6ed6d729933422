// The new files that killed writers left beside a profile: every write that
// takes the folder's lock removes them, whether it then changes the profile
// or not, and it removes nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProfile = "profile.ini";
constexpr const char* kOriginal = "; kept\r\n[S]\r\nk=1\r\n";

// Named as a writer names its new file: "." profile "." process "." count.
const char* const kLeftovers[] = {".profile.ini.4194304.0", ".profile.ini.17.12"};

struct LeftoverCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no profile
  const char* entry;
  const char* value;  // null: delete the entry
  int result;
  bool changes;  // whether the profile changes
};

const LeftoverCase kCases[] = {
    {"a value the entry already has", kOriginal, "k", "1", 1, false},
    {"a deleted entry that is not there", kOriginal, "absent", nullptr, 1, false},
    {"a deleted entry of a profile that is not there", std::nullopt, "k", nullptr, 1, false},
    {"a value the writer refuses (a line break)", kOriginal, "k", "a\r\nb", 0, false},
    {"a value that changes the profile", kOriginal, "k", "2", 1, true},
};

void PrintTo(const LeftoverCase& leftoverCase, std::ostream* out) { *out << leftoverCase.what; }

class ProfileLeftovers : public testing::TestWithParam<LeftoverCase> {};

TEST_P(ProfileLeftovers, AreRemovedByAnyWriteThatTakesTheLock) {
  const LeftoverCase& leftoverCase = GetParam();
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder / kProfile;
  if (leftoverCase.before) {
    ASSERT_TRUE(WriteBytes(path, *leftoverCase.before));
  }
  for (const char* leftover : kLeftovers) {
    ASSERT_TRUE(WriteBytes(folder / leftover, "[S]\r\nk="));
  }

  EXPECT_EQ(ini::WriteString("S", leftoverCase.entry, leftoverCase.value, path),
            leftoverCase.result);
  const std::vector<std::string> expected =
      leftoverCase.before ? std::vector<std::string>{kProfile} : std::vector<std::string>{};
  EXPECT_EQ(Names(folder.path()), expected);
  if (!leftoverCase.changes) {
    EXPECT_EQ(ReadBytes(path), leftoverCase.before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileLeftovers, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LeftoverCase>& param) {
                           return "case" + std::to_string(param.index);
                         });

// Files whose names are not exactly a writer's new file of this profile, and
// anything that is not a regular file, stay.
TEST(ProfileLeftoverNames, OnlyTheWritersOwnNewFilesOfThisProfileGo) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder / kProfile;
  ASSERT_TRUE(WriteBytes(path, kOriginal));
  const std::vector<std::string> others = {".profile.ini",
                                           ".profile.ini.",
                                           ".profile.ini.1",
                                           ".profile.ini.1.",
                                           ".profile.ini..1",
                                           ".profile.ini.1.2.bak",
                                           ".profile.ini.1a.2",
                                           ".profile.ini.1.2a",
                                           ".profile.ini.-1.2",
                                           ".profile.ini.1.2.3",
                                           ".profile.ini.01.2",
                                           ".profile.ini.1.02",
                                           ".profile.ini.12345678901.2",
                                           "profile.ini.1.2",
                                           ".profile.inx.1.2",
                                           ".PROFILE.INI.1.2",
                                           ".other.ini.1.2",
                                           "..profile.ini.1.2",
                                           "profile.ini~",
                                           "target"};
  for (const std::string& name : others) {
    ASSERT_TRUE(WriteBytes(folder / name, "keep"));
  }
  // A folder and a link of a new file's name are no writer's new files.
  fs::create_directory(folder / ".profile.ini.3.4");
  fs::create_symlink("target", folder / ".profile.ini.5.6");
  ASSERT_TRUE(WriteBytes(folder / ".profile.ini.7.8", "[S]\r\nk="));
  std::vector<std::string> expected = others;
  expected.push_back(kProfile);
  expected.push_back(".profile.ini.3.4");
  expected.push_back(".profile.ini.5.6");
  std::sort(expected.begin(), expected.end());

  EXPECT_EQ(ini::WriteString("S", "k", "1", path), 1);
  EXPECT_EQ(Names(folder.path()), expected);
  EXPECT_EQ(ini::WriteString("S", "k", "2", path), 1);
  EXPECT_EQ(Names(folder.path()), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadBytes(folder / name), "keep") << name;
  EXPECT_EQ(ReadBytes(folder / ".profile.ini.5.6"), "keep");
}

}  // namespace
}  // namespace ini_cases
