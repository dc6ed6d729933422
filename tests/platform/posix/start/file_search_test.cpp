#include "platform/posix/start/file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/paths/dos_path.h"
#include "platform/posix/start/file_start.h"
#include "platform/posix/start/shell_errors.h"
#include "tests/platform/posix/temp_root.h"

namespace {

namespace fs = std::filesystem;

class FileSearchTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    fs::create_directories(root_ + "/install");
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/work");
    Write(root_ + "/install/setup.sh", 0755);
    Write(root_ + "/install/readme.txt", 0644);
    Write(root_ + "/bin/tool", 0755);
    Write(root_ + "/bin/notes", 0644);
    Write(root_ + "/work/local.sh", 0755);
    previous_ = fs::current_path();
    fs::current_path(root_ + "/work");
  }
  void TearDown() override {
    fs::current_path(previous_);
    TempRootTest::TearDown();
  }

  static void Write(const std::string& path, int mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, static_cast<fs::perms>(mode));
  }

  fs::path previous_;
};

TEST_F(FileSearchTest, FilesAreLookedForAsTheShellLooksForThem) {
  using posix::shell_error::kFileNotFound;
  using posix::shell_error::kPathNotFound;
  const std::string install = root_ + "/install";
  const std::string work = root_ + "/work";
  const std::string path = root_ + "/missing:" + root_ + "/bin";
  struct Row {
    std::string file;
    std::string directory;
    std::uint16_t error;
    std::string found;
  };
  const std::vector<Row> rows = {
      // A name with a directory, as it stands; relative to the working directory.
      {install + "/setup.sh", "", 0, install + "/setup.sh"},
      {"../install/readme.txt", "", 0, work + "/../install/readme.txt"},
      {install + "/setup.sh", work, 0, install + "/setup.sh"},
      {install + "/absent.sh", "", kFileNotFound, ""},
      {root_ + "/absent/setup.sh", "", kPathNotFound, ""},
      {install + "/readme.txt/x", "", kPathNotFound, ""},
      // A bare name: the default directory, else the working directory...
      {"setup.sh", install, 0, install + "/setup.sh"},
      {"readme.txt", install, 0, install + "/readme.txt"},
      {"local.sh", "", 0, work + "/local.sh"},
      {"local.sh", install, kFileNotFound, ""},
      // ...then PATH, for programs only.
      {"tool", install, 0, root_ + "/bin/tool"},
      {"notes", "", kFileNotFound, ""},
      {"absent", "", kFileNotFound, ""},
      {"", "", kFileNotFound, ""},
  };
  for (const Row& row : rows) {
    const posix::LocatedFile located = posix::LocateFile(row.file, row.directory, path);
    EXPECT_EQ(located.error, row.error) << row.file << " in " << row.directory;
    EXPECT_EQ(located.path, row.found) << row.file << " in " << row.directory;
  }
}

TEST_F(FileSearchTest, AnEmptyEntryOfPathIsTheWorkingDirectory) {
  EXPECT_EQ(posix::FindProgram("local.sh", "/nonexistent:"), root_ + "/work/./local.sh");
  EXPECT_EQ(posix::FindProgram("local.sh", "/nonexistent"), "");
}

TEST_F(FileSearchTest, ProgramsRunForItselfAreNeverLookedForInTheWorkingDirectory) {
  // local.sh is in the working directory, root_/work.
  struct Row {
    const char* what;
    const char* path;  // nullptr: PATH unset
    std::string found;
  };
  const std::string absolute = root_ + "/work";
  const std::string withAbsolute = "/nonexistent:" + absolute;
  const Row rows[] = {
      {"an empty entry", "/nonexistent:", ""},
      {"a relative entry", "/nonexistent:.:work", ""},
      {"an absolute entry", withAbsolute.c_str(), absolute + "/local.sh"},
      {"PATH empty: the system's path", "", ""},
      {"PATH unset: the system's path", nullptr, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(posix::FindSystemProgram("local.sh", row.path), row.found) << row.what;
  }
  // The system's default path holds the system's programs.
  EXPECT_EQ(posix::FindSystemProgram("sh", "").rfind('/', 0), 0u);
  EXPECT_NE(posix::FindSystemProgram("sh", nullptr), "");
}

TEST_F(FileSearchTest, WhatCannotBeStartedIsRefusedBeforeAnythingRuns) {
  using namespace posix::shell_error;
  Write(root_ + "/install/garbage", 0755);
  std::ofstream(root_ + "/install/garbage") << "\x7F"
                                               "ELF not really";
  fs::permissions(root_ + "/install/garbage", static_cast<fs::perms>(0755));
  struct Row {
    std::string file;
    std::string parameters;
    std::string directory;
    std::uint16_t result;
  };
  const std::string install = posix::PosixToDosSeparators(root_ + "/install").value();
  const std::vector<Row> rows = {
      {R"(D:\INSTALL\SETUP.EXE)", "", R"(D:\INSTALL)", kFileNotFound},
      {install + "\\setup.sh", "", R"(D:\INSTALL)", kPathNotFound},
      {install + "\\setup.sh", "", install + "\\absent", kPathNotFound},
      {install + "\\setup.sh", "", install + "\\readme.txt", kPathNotFound},
      {install + "\\absent.sh", "", install, kFileNotFound},
      {install + "\\garbage", "", install, kBadFormat},
      {"", "/S", "", kFileNotFound},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        posix::ShellStart(row.file.c_str(), row.parameters.c_str(), row.directory.c_str(), "UTF-8"),
        row.result)
        << row.file << " in " << row.directory;
  }
}

}  // namespace
