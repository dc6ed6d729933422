#include "platform/posix/native_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/paths/dos_path.h"
#include "platform/posix/paths/module_path.h"
#include "tests/platform/posix/temp_root.h"

namespace {

namespace fs = std::filesystem;

// A PosixPlatform over the given arguments, in a private runtime directory
// and without a display.
class PosixPlatformTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    fs::create_directory(root_ + "/run");
    fs::permissions(root_ + "/run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  static std::unique_ptr<PosixPlatform> Make(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "nvkeyctl");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return std::make_unique<PosixPlatform>(static_cast<int>(arguments.size()), argv.data());
  }
};

TEST_F(PosixPlatformTest, TheCommandLineIsTheArgumentsInCodePage932) {
  struct Row {
    std::vector<std::string> arguments;
    CommandLineStatus status;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{}, CommandLineStatus::held, ""},
      {{"/z", "/uUSER.INI"}, CommandLineStatus::held, "/z /uUSER.INI"},
      {{"/u\xE8\xA1\xA8.ini"}, CommandLineStatus::held, "/u\x95\x5C.ini"},
      {{"/u\xC2\xA5"}, CommandLineStatus::unreadable, ""},
      {{"/u\xFF"}, CommandLineStatus::unreadable, ""},
  };
  for (const Row& row : rows) {
    auto platform = Make(row.arguments);
    const char* text = nullptr;
    EXPECT_EQ(platform->CommandLine(text), row.status);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), row.text);
  }
}

TEST_F(PosixPlatformTest, TheModuleFileNameIsWholeOrNothing) {
  auto platform = Make({});
  const std::string expected =
      posix::DosModulePath(posix::ExecutableRealPath().value(), "UTF-8").value();
  const int length = static_cast<int>(expected.size());

  std::vector<char> buffer(expected.size() + 8, 'X');
  EXPECT_EQ(platform->GetModuleFileName(0, buffer.data(), length + 1), length);
  EXPECT_EQ(std::string(buffer.data()), expected);
  EXPECT_EQ(expected.front(), '\\');

  EXPECT_EQ(platform->GetModuleFileName(0, buffer.data(), length), 0) << "a cut path";
  EXPECT_STREQ(buffer.data(), "");
  EXPECT_EQ(platform->GetModuleFileName(0, buffer.data(), 0), 0);
}

TEST_F(PosixPlatformTest, AModulePathIsNeverCut) {
  const auto dos = [](const std::string& path) { return posix::DosModulePath(path, "UTF-8"); };
  // A directory part of 255 bytes is whole; of 256 bytes it would be cut.
  const std::string folder255 = "/" + std::string(253, 'a') + "/";
  EXPECT_EQ(dos(folder255 + "n").value_or("<none>"), "\\" + std::string(253, 'a') + "\\n");
  EXPECT_FALSE(dos("/" + std::string(254, 'a') + "/n").has_value());
  // The directory is counted in code page 932 bytes: 85 kanji of three UTF-8
  // bytes are 170 bytes of code page 932.
  std::string kanji;
  for (int i = 0; i < 85; ++i) kanji += "\xE8\xA1\xA8";
  EXPECT_TRUE(dos("/" + kanji + "/" + std::string(80, 'b') + "/n").has_value());
  // 259 bytes are held, 260 are not.
  EXPECT_TRUE(dos("/a/" + std::string(256, 'n')).has_value());
  EXPECT_FALSE(dos("/a/" + std::string(257, 'n')).has_value());
  EXPECT_FALSE(dos("/a\\b/n").has_value());
}

TEST_F(PosixPlatformTest, ASecondPlatformSeesTheFirstOnesLock) {
  auto first = Make({});
  EXPECT_EQ(first->PreviousInstance(), 0);
  {
    auto second = Make({});
    EXPECT_EQ(second->PreviousInstance(), 1);
  }
  first.reset();
  auto third = Make({});
  EXPECT_EQ(third->PreviousInstance(), 0);
}

TEST_F(PosixPlatformTest, ProfilesAreReachedThroughDosPaths) {
  auto platform = Make({});
  fs::create_directory(root_ + "/catalog");
  std::ofstream(root_ + "/catalog/USER.INI") << "[SETTINGS]\r\nNVKeyCtlDebug=1\r\n";
  const std::string dos = posix::PosixToDosSeparators(root_ + "/catalog/USER.INI").value();

  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 0, dos.c_str()), 1u);
  char buffer[32];
  EXPECT_EQ(platform->GetPrivateProfileString("SETTINGS", "NVKeyCtlDebug", "none", buffer,
                                              sizeof buffer, dos.c_str()),
            1);
  EXPECT_STREQ(buffer, "1");

  EXPECT_EQ(platform->WritePrivateProfileString("SETTINGS", "Added", "yes", dos.c_str()), 1);
  std::stringstream written;
  written << std::ifstream(root_ + "/catalog/USER.INI").rdbuf();
  EXPECT_NE(written.str().find("Added=yes"), std::string::npos) << written.str();

  // A drive letter names nothing here: reads give the default, writes fail.
  const char* onDrive = "D:\\CATALOG\\USER.INI";
  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 5, onDrive), 5u);
  EXPECT_EQ(platform->GetPrivateProfileString("SETTINGS", "NVKeyCtlDebug", "none", buffer,
                                              sizeof buffer, onDrive),
            4);
  EXPECT_STREQ(buffer, "none");
  EXPECT_EQ(platform->WritePrivateProfileString("SETTINGS", "Added", "yes", onDrive), 0);
}

// A name without a folder is read where Windows reads it, in the folder that
// stands for the Windows directory, never from the working directory.
TEST_F(PosixPlatformTest, ABareProfileNameIsReadFromTheSystemProfilesFolder) {
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  fs::create_directory(root_ + "/work");
  std::ofstream(root_ + "/work/BARE.INI") << "[SETTINGS]\r\nNVKeyCtlDebug=1\r\n";
  const fs::path working = fs::current_path();
  fs::current_path(root_ + "/work");
  auto platform = Make({});
  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 0, "BARE.INI"), 0u);

  // A write makes the folder, as the system profile's first write does.
  EXPECT_EQ(platform->WritePrivateProfileString("SETTINGS", "NVKeyCtlDebug", "7", "BARE.INI"), 1);
  EXPECT_TRUE(fs::exists(root_ + "/config/nvkeyctl/BARE.INI"));
  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 0, "BARE.INI"), 7u);
  // A relative name with a folder is the working directory's.
  fs::create_directory(root_ + "/work/SUB");
  std::ofstream(root_ + "/work/SUB/BARE.INI") << "[SETTINGS]\r\nNVKeyCtlDebug=3\r\n";
  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 0, "SUB\\BARE.INI"), 3u);
  EXPECT_EQ(platform->GetPrivateProfileInt("SETTINGS", "NVKeyCtlDebug", 0, ".\\BARE.INI"), 1u);
  fs::current_path(working);
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PosixPlatformTest, WithoutADisplayNoWindowIsFound) {
  auto platform = Make({});
  EXPECT_EQ(platform->FindWindow("NVKeyCtl"), 0u);
  EXPECT_FALSE(platform->DisplayAvailable());
}

TEST_F(PosixPlatformTest, TheLeadBytesAreCodePage932s) {
  auto platform = Make({});
  const std::pair<unsigned char, bool> rows[] = {
      {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
      {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
      {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& [byte, lead] : rows) EXPECT_EQ(platform->IsLeadByte(byte), lead) << int{byte};
}

}  // namespace
