// Writes that cannot be done answer 0 and leave everything as it was; reads
// and writes with null texts are safe.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOriginal = "; kept\r\n[S]\r\nk=1\r\n";

struct Obstacle {
  const char* what;
  const char* path;  // inside the folder, which holds plain.ini (kOriginal)
  void (*prepare)(const std::string& folder);
};

const Obstacle kObstacles[] = {
    {"a path through a regular file", "plain.ini/x.ini", [](const std::string&) {}},
    {"a path through a missing folder", "missing/x.ini", [](const std::string&) {}},
    {"a folder in the file's place", "folder.ini",
     [](const std::string& folder) { fs::create_directory(folder + "/folder.ini"); }},
    {"a FIFO in the file's place", "fifo.ini",
     [](const std::string& folder) { ASSERT_EQ(mkfifo((folder + "/fifo.ini").c_str(), 0600), 0); }},
    {"a loop of links", "loop.ini",
     [](const std::string& folder) { fs::create_symlink("loop.ini", folder + "/loop.ini"); }},
    {"an empty path", "", [](const std::string&) {}},
};

void PrintTo(const Obstacle& obstacle, std::ostream* out) { *out << obstacle.what; }

class ProfileWriteObstacle : public testing::TestWithParam<Obstacle> {};

TEST_P(ProfileWriteObstacle, AnswersZeroAndChangesNothing) {
  const Obstacle& obstacle = GetParam();
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "plain.ini", kOriginal));
  obstacle.prepare(folder.path());
  const std::vector<std::string> before = Names(folder.path());
  const std::string path = obstacle.path[0] == '\0' ? std::string() : folder / obstacle.path;

  EXPECT_EQ(ini::WriteString("S", "k", "2", path), 0);
  EXPECT_EQ(ini::WriteString("S", "k", nullptr, path), 0);
  EXPECT_EQ(ReadBytes(folder / "plain.ini"), kOriginal);
  EXPECT_EQ(Names(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteObstacle, testing::ValuesIn(kObstacles),
                         [](const testing::TestParamInfo<Obstacle>& param) {
                           return "case" + std::to_string(param.index);
                         });

// The new file beside the old one cannot be written whole (the file size
// limit stands in for a full disk): the old file stays, and nothing is left.
// In a child process, so that the limit stays there.
TEST(ProfileWriteFailure, LeavesTheFileWhenTheNewOneCannotBeWritten) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  ASSERT_TRUE(WriteBytes(path, kOriginal));
  const std::string longValue(4096, 'x');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(ini::WriteString("S", "k", longValue.c_str(), path) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not answer 0";
  EXPECT_EQ(ReadBytes(path), kOriginal);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"profile.ini"});
}

// The user a superuser's test becomes, for whom permissions hold: nobody's
// ids, which need no entry in the user database to be taken.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;
constexpr int kCouldNotBecomeTheUser = 100;

// Whether a user other than the owner may pass through `folder` and every
// folder above it.
bool OthersMayEnter(fs::path folder) {
  for (folder = fs::absolute(folder);; folder = folder.parent_path()) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (folder == folder.root_path()) return true;
  }
}

// Runs `work` as a user whom permissions bind: this process itself, unless
// it is the superuser's; then a child that becomes kUnprivilegedUser first.
// Answers what `work` answers (0 to 99), or kCouldNotBecomeTheUser.
int AsUnprivilegedUser(int (*work)(const std::string&), const std::string& folder) {
  if (geteuid() != 0) return work(folder);
  const pid_t child = fork();
  if (child < 0) return kCouldNotBecomeTheUser;
  if (child == 0) {
    // The groups first, while the process may still change them.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGroup) != 0 ||
        setuid(kUnprivilegedUser) != 0 || getuid() != kUnprivilegedUser ||
        geteuid() != kUnprivilegedUser || getegid() != kUnprivilegedGroup || setuid(0) == 0) {
      _exit(kCouldNotBecomeTheUser);
    }
    _exit(work(folder));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kCouldNotBecomeTheUser;
  return WEXITSTATUS(status);
}

// The two writes, answered as one number: the first write's answer plus
// twice the second's.
int WriteBoth(const std::string& folder) {
  return ini::WriteString("S", "k", "2", folder + "/locked/profile.ini") +
         2 * ini::WriteString("S", "k", "2", folder + "/read-only.ini");
}

// Without the right to write, a file or its folder stays as it is. The
// superuser has every right, so its test writes as another user, who owns
// the files as the user of an unprivileged test does.
TEST(ProfileWriteFailure, LeavesAFileItMayNotWrite) {
  const bool superuser = geteuid() == 0;
  // The unprivileged user must reach the test's folder.
  const fs::path parent =
      !superuser || OthersMayEnter(fs::temp_directory_path()) ? fs::temp_directory_path() : "/tmp";
  TempFolder folder(parent.string());
  ASSERT_FALSE(folder.path().empty());
  fs::create_directory(folder / "locked");
  const std::string inLocked = folder / "locked/profile.ini";
  const std::string readOnly = folder / "read-only.ini";
  ASSERT_TRUE(WriteBytes(inLocked, kOriginal));
  ASSERT_TRUE(WriteBytes(readOnly, kOriginal));
  if (superuser) {
    ASSERT_TRUE(OthersMayEnter(parent)) << parent << " is closed to other users";
    for (const std::string& path : {folder.path(), folder / "locked", inLocked, readOnly}) {
      ASSERT_EQ(chown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0) << path;
    }
  }
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0500), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  const int answers = AsUnprivilegedUser(WriteBoth, folder.path());
  ASSERT_NE(answers, kCouldNotBecomeTheUser)
      << "could not write as user " << kUnprivilegedUser << ", group " << kUnprivilegedGroup;
  EXPECT_EQ(answers % 2, 0) << "the write in a folder it may not write answered 1";
  EXPECT_EQ(answers / 2, 0) << "the write of a file it may not write answered 1";
  chmod((folder / "locked").c_str(), 0700);
  EXPECT_EQ(ReadBytes(inLocked), kOriginal);
  EXPECT_EQ(ReadBytes(readOnly), kOriginal);
  EXPECT_EQ(Names(folder / "locked"), std::vector<std::string>{"profile.ini"});
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"locked", "read-only.ini"}));
}

// Null texts never reach the file: reads answer 0 with an empty buffer,
// writes answer 0 and change nothing.
TEST(ProfileNullTexts, AreSafe) {
  TempFolder folder;
  const std::string path = folder / "profile.ini";
  ASSERT_TRUE(WriteBytes(path, kOriginal));
  char buffer[16];
  for (const auto& [section, entry] :
       {std::pair<const char*, const char*>{nullptr, "k"}, {"S", nullptr}, {nullptr, nullptr}}) {
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ini::GetString(section, entry, "default", buffer, sizeof buffer, path), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ini::GetInt(section, entry, 5, path), 0u);
    EXPECT_EQ(ini::WriteString(section, entry, "v", path), 0);
    EXPECT_EQ(ini::WriteString(section, entry, nullptr, path), 0);
  }
  EXPECT_EQ(ini::GetString("S", "k", "d", nullptr, 16, path), 0);
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ini::GetString("S", "k", "d", buffer, 0, path), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(ReadBytes(path), kOriginal);
}

}  // namespace
}  // namespace ini_cases
