#include "platform/posix/paths/dos_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/posix/paths/module_path.h"
#include "tests/platform/posix/temp_root.h"

namespace {

struct SeparatorCase {
  const char* dos;
  const char* posix;
};

const SeparatorCase kSeparatorCases[] = {
    {R"(\opt\catalog\setup.sh)", "/opt/catalog/setup.sh"},
    {R"(\opt\catalog)", "/opt/catalog"},
    {R"(data\USER.INI)", "data/USER.INI"},
    {"setup.sh", "setup.sh"},
    {"", ""},
    {R"(\\)", "//"},
    // 0x95 0x5C is one character (a kanji); its second byte is no separator.
    {"\\\x95\x5C\\a", "/\x95\x5C/a"},
    // A lead byte at the very end stands alone.
    {"a\\\x95", "a/\x95"},
};

TEST(DosPath, BackslashesBecomeSlashesCharacterByCharacter) {
  for (const SeparatorCase& row : kSeparatorCases) {
    EXPECT_EQ(posix::DosToPosixSeparators(row.dos), row.posix) << row.dos;
    EXPECT_EQ(posix::PosixToDosSeparators(row.posix).value_or("<none>"), row.dos) << row.posix;
  }
}

TEST(DosPath, APosixNameWithABackslashIsNoDosPath) {
  EXPECT_FALSE(posix::PosixToDosSeparators("/tmp/odd\\name").has_value());
  EXPECT_EQ(posix::PosixToDosSeparators("/tmp/\x95\x5C").value_or("<none>"), "\\tmp\\\x95\x5C");
}

TEST(DosPath, ADriveLetterNamesNothing) {
  struct Row {
    const char* path;
    bool drive;
  };
  const Row rows[] = {
      {R"(D:\INSTALL\SETUP.EXE)", true},
      {"D:USER.INI", true},
      {"e:", true},
      {R"(\INSTALL\SETUP.EXE)", false},
      {"SETUP.EXE", false},
      {"1:\\x", false},
      {":", false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(posix::NamesDrive(row.path), row.drive) << row.path;
    EXPECT_EQ(posix::NativePath(row.path, "UTF-8").has_value(), !row.drive) << row.path;
  }
}

TEST(DosPath, NativePathIsInTheLocalesEncoding) {
  // \データ\設定.ini in code page 932.
  const std::string dos = "\\\x83\x66\x81\x5B\x83\x5E\\\x90\xDD\x92\xE8.ini";
  EXPECT_EQ(posix::NativePath(dos, "UTF-8").value_or("<none>"),
            "/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/\xE8\xA8\xAD\xE5\xAE\x9A.ini");
  EXPECT_EQ(posix::NativePath(dos, "EUC-JP").value_or("<none>"),
            "/\xA5\xC7\xA1\xBC\xA5\xBF/\xC0\xDF\xC4\xEA.ini");
  // An ASCII-only locale cannot name it: nothing, rather than a wrong file.
  EXPECT_FALSE(posix::NativePath(dos, "ANSI_X3.4-1968").has_value());
}

TEST(ModulePath, TheExecutablesPathInDosForm) {
  struct Row {
    const char* native;
    const char* dos;  // null: cannot be handed over unchanged
  };
  const Row rows[] = {
      {"/opt/catalog/nvkeyctl", R"(\opt\catalog\nvkeyctl)"},
      {"/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/nvkeyctl", "\\\x83\x66\x81\x5B\x83\x5E\\nvkeyctl"},
      {"/opt/odd\\name/nvkeyctl", nullptr},
      {"/opt/\xC2\xA5/nvkeyctl", nullptr},  // U+00A5 has no code page 932 form of its own
      {"/opt/\xFF/nvkeyctl", nullptr},      // not UTF-8
  };
  for (const Row& row : rows) {
    const auto dos = posix::DosModulePath(row.native, "UTF-8");
    if (row.dos == nullptr) {
      EXPECT_FALSE(dos.has_value()) << row.native;
    } else {
      EXPECT_EQ(dos.value_or("<none>"), row.dos) << row.native;
    }
  }
}

TEST(ModulePath, TheRunningExecutableIsFound) {
  const auto path = posix::ExecutableRealPath();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->front(), '/');
  EXPECT_NE(path->find("nvkeyctl_posix_tests"), std::string::npos) << *path;
}

}  // namespace

// Names found as a Windows file system finds them, in a tree of a CD-ROM
// mounted with lower-case names, beside names that differ only in case.
class NamesAsFoundTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    for (const char* folder : {"mnt/cdrom/disk1", "twins/Setup", "twins/SETUP", "exact/Data",
                               "exact/data", "exact/DATA"}) {
      std::filesystem::create_directories(root_ + "/" + folder);
    }
    for (const char* file : {"mnt/cdrom/setup.sh", "mnt/cdrom/disk1/user.ini", "exact/Data/a",
                             "exact/data/b", "mnt/cdrom/\xE8\xA8\xAD\xE5\xAE\x9A.ini"}) {
      std::FILE* made = std::fopen((root_ + "/" + file).c_str(), "w");
      ASSERT_NE(made, nullptr) << file;
      std::fclose(made);
    }
  }
};

TEST_F(NamesAsFoundTest, ANameNotWrittenAsItIsFoundIsTheOneThatDiffersInCase) {
  struct Row {
    const char* written;
    const char* found;
  };
  const Row rows[] = {
      {"/MNT/CDROM/SETUP.SH", "/mnt/cdrom/setup.sh"},
      {"/Mnt/CdRom/Disk1/USER.INI", "/mnt/cdrom/disk1/user.ini"},
      {"/mnt/cdrom/setup.sh", "/mnt/cdrom/setup.sh"},
      // Separators stay as they are written.
      {"/MNT//CDROM/", "/mnt//cdrom/"},
      // A name that exists as written wins over those differing in case.
      {"/exact/data/b", "/exact/data/b"},
      {"/exact/Data/a", "/exact/Data/a"},
      // Two or more differ only in case and none is exact: it names nothing,
      // and the rest of the path stays as written.
      {"/twins/setup/x", "/twins/setup/x"},
      {"/exact/dAtA/a", "/exact/dAtA/a"},
      // A file to be made: its folder is found, its name stays.
      {"/MNT/CDROM/NEW.INI", "/mnt/cdrom/NEW.INI"},
      {"/MISSING/CDROM/SETUP.SH", "/MISSING/CDROM/SETUP.SH"},
      // Only ASCII letters differ in case; other bytes compare as they are.
      {"/MNT/CDROM/\xE8\xA8\xAD\xE5\xAE\x9A.INI", "/mnt/cdrom/\xE8\xA8\xAD\xE5\xAE\x9A.ini"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(posix::WithNamesAsFound(root_ + row.written), root_ + row.found) << row.written;
  }
}

TEST_F(NamesAsFoundTest, ARelativeNameIsFoundFromTheWorkingDirectory) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(root_ + "/mnt");
  EXPECT_EQ(posix::WithNamesAsFound("CDROM/SETUP.SH"), "cdrom/setup.sh");
  EXPECT_EQ(posix::WithNamesAsFound("./CDROM/Disk1"), "./cdrom/disk1");
  std::filesystem::current_path(saved);
}
