// Writers in different processes never lose each other's changes to one file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

constexpr int kWriters = 2;
constexpr int kWritesEach = 150;

std::string EntryName(int writer, int index) {
  return "w" + std::to_string(writer) + "e" + std::to_string(index);
}

// Each writer adds its own entries one by one, and after each one replaces
// its own "last" entry, so that every write reads and replaces the whole
// file while the other writer does the same.
int RunWriter(int writer, const std::string& path, int startPipe) {
  char go = 0;
  if (read(startPipe, &go, 1) != 1) return 2;
  const std::string last = "last" + std::to_string(writer);
  for (int index = 0; index < kWritesEach; ++index) {
    const std::string value = std::to_string(index);
    if (ini::WriteString("S", EntryName(writer, index).c_str(), value.c_str(), path) == 0 ||
        ini::WriteString("T", last.c_str(), value.c_str(), path) == 0) {
      return 1;
    }
  }
  return 0;
}

TEST(ConcurrentWriters, LoseNoEntry) {
  TempFolder folder;
  const std::string path = folder / "shared.ini";
  ASSERT_TRUE(WriteBytes(path, "; shared\r\n[S]\r\n"));
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(start[1]);
      _exit(RunWriter(writer, path, start[0]));
    }
    children.push_back(child);
  }
  close(start[0]);
  // Both start at once.
  const char go[kWriters] = {};
  ASSERT_EQ(write(start[1], go, sizeof go), static_cast<ssize_t>(sizeof go));
  close(start[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write failed";
  }

  char buffer[32];
  int lost = 0;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kWritesEach; ++index) {
      ini::GetString("S", EntryName(writer, index).c_str(), "lost", buffer, sizeof buffer, path);
      if (std::string(buffer) != std::to_string(index)) ++lost;
    }
    const std::string last = "last" + std::to_string(writer);
    ini::GetString("T", last.c_str(), "lost", buffer, sizeof buffer, path);
    EXPECT_EQ(std::string(buffer), std::to_string(kWritesEach - 1));
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(ReadBytes(path)->rfind("; shared\r\n[S]\r\n", 0), 0u);
}

}  // namespace
}  // namespace ini_cases
