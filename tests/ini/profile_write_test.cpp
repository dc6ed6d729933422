// What a profile write leaves in the file, byte for byte: only the entry's
// value, line or section changes, and everything else stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "case_table.h"
#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

// One row is a single WriteString call with the file's bytes before and after it. The optionals
// keep a missing file apart from an empty one.
struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  const char* section;
  const char* entry;
  const char* value;  // null: delete the entry
  int result;
  std::optional<std::string> after;  // nullopt: still no file
};

// An answer of 1 does not mean that the bytes changed: rows that write the same value or delete an
// absent entry expect 1 and an untouched file, while refused rows expect 0. In the lead byte row
// the first \n after \x81 counts as that character's second byte, so another \n is needed to end
// the line. The UTF-16 strings hold NULs and need explicit lengths: 12 is the 2-byte mark plus 5
// units, and 22 adds 5 more for k, =, the character, CR and LF.
const WriteCase kWriteCases[] = {
    {"a new file", std::nullopt, "S", "k", "v", 1, "[S]\r\nk=v\r\n"},
    {"a new section after CR LF lines and comments", "; c\r\n[A]\r\na=1\r\n", "B", "b", "2", 1,
     "; c\r\n[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"a replaced value, blanks, comments and case of the name kept",
     "; head\r\n\r\n[Sec]\r\n  Key = Old Value  \r\n; tail\r\n", "sec", "KEY", "New", 1,
     "; head\r\n\r\n[Sec]\r\n  Key = New  \r\n; tail\r\n"},
    {"a deleted entry takes its line break with it", "[S]\r\na=1\r\nb=2\r\n; c\r\n", "S", "a",
     nullptr, 1, "[S]\r\nb=2\r\n; c\r\n"},
    {"a deleted last line without line break", "[S]\r\na=1\r\nb=2", "S", "b", nullptr, 1,
     "[S]\r\na=1\r\n"},
    {"an added entry goes after the section's last line, before blank lines",
     "[S]\r\na=1\r\n\r\n\r\n[T]\r\nt=1\r\n", "S", "b", "2", 1,
     "[S]\r\na=1\r\nb=2\r\n\r\n\r\n[T]\r\nt=1\r\n"},
    {"an entry added to the first of two sections of one name", "[S]\r\na=1\r\n[T]\r\n[s]\r\n", "s",
     "b", "2", 1, "[S]\r\na=1\r\nb=2\r\n[T]\r\n[s]\r\n"},
    {"an LF file gets LF", "[S]\na=1\n", "S", "b", "2", 1, "[S]\na=1\nb=2\n"},
    {"a lone-CR file gets CR", "[S]\ra=1\r", "T", "t", "3", 1, "[S]\ra=1\r[T]\rt=3\r"},
    {"a last line without line break gets one first", "[S]\r\na=1", "S", "b", "2", 1,
     "[S]\r\na=1\r\nb=2\r\n"},
    {"a lead byte at the end takes one more byte", "[S]\na=\x81", "S", "b", "2", 1,
     "[S]\na=\x81\n\nb=2\n"},
    {"an entry before any section", "top=1\r\n\r\n[S]\r\n", "", "top2", "2", 1,
     "top=1\r\ntop2=2\r\n\r\n[S]\r\n"},
    {"a line without \"=\" gets its value", "[S]\r\nnoeq\r\nx=1\r\n", "S", "noeq", "v", 1,
     "[S]\r\nnoeq=v\r\nx=1\r\n"},
    {"names and value as Windows writes them: trimmed names, one form of a character", "[S]\r\n",
     " T ", " k ", "\xFA\x4A", 1, "[S]\r\n[T]\r\nk=\x87\x54\r\n"},
    {"a UTF-8 file gets UTF-8", "\xEF\xBB\xBF[S]\r\n", "S", "k", "\x82\xA0", 1,
     "\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\n"},
    {"a UTF-16 file gets UTF-16", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12), "S", "k",
     "\x82\xA0", 1, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x42\x30\r\0\n\0", 22)},
    {"the same value again changes nothing", "[S]\r\nk = v \r\n", "S", "k", "v", 1,
     "[S]\r\nk = v \r\n"},
    {"deleting an absent entry changes nothing", "[S]\r\nk=v\r\n", "S", "x", nullptr, 1,
     "[S]\r\nk=v\r\n"},
    {"deleting from an absent file makes none", std::nullopt, "S", "x", nullptr, 1, std::nullopt},
    {"a value with a line break is refused", "[S]\r\nk=v\r\n", "S", "k", "a\r\nb=c", 0,
     "[S]\r\nk=v\r\n"},
    {"an entry name that would read as a section header is refused", "[S]\r\n", "S", "[x]", "y", 0,
     "[S]\r\n"},
    {"an entry name with \"=\" is refused", "[S]\r\n", "S", "a=b", "c", 0, "[S]\r\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteCase; a failure then shows the row's description.
void PrintTo(const WriteCase& write, std::ostream* out) { *out << write.what; }

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
  const WriteCase& write = GetParam();
  TempFolder folder;
  ASSERT_NE(folder.path(), "");
  const std::string path = folder / "profile.ini";
  if (write.before) {
    ASSERT_TRUE(WriteBytes(path, *write.before));
  }

  EXPECT_EQ(ini::WriteString(write.section, write.entry, write.value, path), write.result);
  const std::optional<std::string> after = ReadBytes(path);
  // This has to be an ASSERT: the block below dereferences write.after after testing only the file
  // that was read.
  ASSERT_EQ(after.has_value(), write.after.has_value());
  if (after) {
    EXPECT_EQ(Escape(*after), Escape(*write.after));
  }
  // Nothing is left beside the file.
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(file.path().filename().string());
  }
  // Comparing the whole list catches an extra file as well as a missing profile. Directory order
  // does not matter, since at most one name is expected.
  EXPECT_EQ(names, after ? std::vector<std::string>{"profile.ini"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& param) {
                           // Test names may not hold the blanks and punctuation of the
                           // descriptions, so the row's index is used: the first row is case0. A
                           // row inserted in the middle renumbers those after it.
                           return "case" + std::to_string(param.index);
                         });

// A write that changes nothing leaves the very file alone: no new file takes
// its place.
TEST(ProfileWriteUnchanged, KeepsTheFileItself) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  ASSERT_TRUE(WriteBytes(path, "[S]\r\nk=v\r\n"));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(ini::WriteString("S", "k", "v", path), 1);
  // The second way to change nothing: there is no such entry to delete, and the answer is still 1.
  EXPECT_EQ(ini::WriteString("S", "absent", nullptr, path), 1);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // Equal bytes would not show a replacement, but the inode number does: a new file renamed over
  // the old one exists beside it first, so it has a number of its own.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(ProfileWriteFile, KeepsThePermissionsOfTheFile) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  // A file created with 0666 under the common umask 022 would get 0644, which is none of these
  // modes, so a lost mode shows. Each one lets the owner read and write, which the next round
  // needs to refill the same file.
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0600}}) {
    ASSERT_TRUE(WriteBytes(path, "[S]\r\nk=1\r\n"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(ini::WriteString("S", "k", "2", path), 1);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

TEST(ProfileWriteFile, GivesANewFileTheModeTheUmaskAllows) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  const mode_t previous = umask(027);
  const int result = ini::WriteString("S", "k", "v", path);
  // The umask belongs to the whole process, so it is put back before the assertion; a failing
  // ASSERT returns at once and would leave 027 to the tests that follow.
  umask(previous);
  ASSERT_EQ(result, 1);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // 0666 without the bits of 027 is 0640: the group loses write, and others lose everything.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Through a link, absolute or relative, in another folder or a chain of two:
// the target changes and the links stay links.
TEST(ProfileWriteFile, WritesThroughSymbolicLinksToTheirTarget) {
  TempFolder folder;
  namespace fs = std::filesystem;
  fs::create_directories(folder / "data");
  fs::create_directories(folder / "links");
  const std::string target = folder / "data/profile.ini";
  ASSERT_TRUE(WriteBytes(target, "[S]\r\nk=1\r\n"));
  fs::create_symlink(target, folder / "links/absolute.ini");
  // A relative link is resolved from the folder that holds it, here links, and not from the
  // working directory. The chain below takes two such steps: relative.ini first, then
  // ../data/profile.ini.
  fs::create_symlink("../data/profile.ini", folder / "links/relative.ini");
  fs::create_symlink("relative.ini", folder / "links/chain.ini");

  // Each write adds an entry of its own name, so the final bytes show which links led to the
  // target, and in what order.
  ASSERT_EQ(ini::WriteString("S", "a", "1", folder / "links/absolute.ini"), 1);
  ASSERT_EQ(ini::WriteString("S", "r", "2", folder / "links/relative.ini"), 1);
  ASSERT_EQ(ini::WriteString("S", "c", "3", folder / "links/chain.ini"), 1);

  EXPECT_EQ(ReadBytes(target), "[S]\r\nk=1\r\na=1\r\nr=2\r\nc=3\r\n");
  for (const char* link : {"links/absolute.ini", "links/relative.ini", "links/chain.ini"}) {
    EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
  }
  // is_symlink would also accept a link that had been made anew with another text, so the stored
  // relative path is compared too.
  EXPECT_EQ(fs::read_symlink(folder / "links/relative.ini"), "../data/profile.ini");
  // Nothing is left in either folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "data"), fs::directory_iterator()), 1);
  // Three is just the links themselves; a new file made beside a link instead of beside the target
  // would be a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "links"), fs::directory_iterator()), 3);
}

// A link to a file that is not there yet: the file is made where it points.
TEST(ProfileWriteFile, MakesTheTargetOfADanglingLink) {
  TempFolder folder;
  namespace fs = std::filesystem;
  fs::create_symlink("target.ini", folder / "link.ini");
  ASSERT_EQ(ini::WriteString("S", "k", "v", folder / "link.ini"), 1);
  // A rename onto the link's own path would put a regular file in its place, so the link is
  // checked as well as the target's bytes.
  EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
  EXPECT_EQ(ReadBytes(folder / "target.ini"), "[S]\r\nk=v\r\n");
}

// A writer killed before its rename leaves its new file; the next writer
// removes such files of this profile, and nothing else.
TEST(ProfileWriteFile, RemovesNewFilesThatKilledWritersLeft) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  ASSERT_TRUE(WriteBytes(path, "[S]\r\nk=1\r\n"));
  // Both names have a leading dot and two decimal numbers after the profile's name. Process 1 is a
  // running one, so removal cannot depend on the numbered process being gone.
  const std::vector<std::string> leftovers = {".profile.ini.4242.0", ".profile.ini.1.17"};
  // Each name misses the pattern in one way: a single part that is no number, a second part that
  // is no number, another profile's name, and no leading dot.
  const std::vector<std::string> others = {".profile.ini.bak", ".profile.ini.12.x",
                                           ".other.ini.4242.0", "profile.ini.4242.0"};
  for (const std::string& name : leftovers) ASSERT_TRUE(WriteBytes(folder / name, "[S]\r\n"));
  for (const std::string& name : others) ASSERT_TRUE(WriteBytes(folder / name, "kept"));

  ASSERT_EQ(ini::WriteString("S", "k", "2", path), 1);
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=2\r\n");
  for (const std::string& name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  }
  // ReadBytes gives nullopt for a missing file, so this one comparison covers both removal and
  // changed bytes.
  for (const std::string& name : others) EXPECT_EQ(ReadBytes(folder / name), "kept") << name;
}

}  // namespace
}  // namespace ini_cases
