// Where the system profile lives, and that the first write makes its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

// Sets an environment variable for one test, or unsets it (null), and puts
// back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct PathCase {
  const char* config;  // XDG_CONFIG_HOME, or null
  const char* home;    // HOME
  const char* path;    // the system profile
};

const PathCase kPathCases[] = {
    {"/srv/config", "/home/user", "/srv/config/nvkeyctl/win.ini"},
    {nullptr, "/home/user", "/home/user/.config/nvkeyctl/win.ini"},
    {"", "/home/user", "/home/user/.config/nvkeyctl/win.ini"},
    // A relative folder is not to be used: it would depend on where the
    // program happens to run.
    {"relative/config", "/home/user", "/home/user/.config/nvkeyctl/win.ini"},
};

TEST(SystemProfile, LivesInTheUsersConfigurationFolder) {
  for (const PathCase& path : kPathCases) {
    const ScopedVariable config("XDG_CONFIG_HOME", path.config);
    const ScopedVariable home("HOME", path.home);
    EXPECT_EQ(ini::SystemProfilePath("nvkeyctl"), path.path)
        << "XDG_CONFIG_HOME=" << (path.config ? path.config : "(unset)");
  }
}

TEST(SystemProfile, FirstWriteMakesItsFolder) {
  TempFolder folder;
  const ScopedVariable config("XDG_CONFIG_HOME", (folder / "config").c_str());
  const std::string path = ini::SystemProfilePath("nvkeyctl");
  ASSERT_EQ(path, folder / "config/nvkeyctl/win.ini");

  ASSERT_EQ(ini::WriteString("windows", "load", "x", path, ini::ProfileFolder("nvkeyctl")), 1);
  EXPECT_EQ(ReadBytes(path), "[windows]\r\nload=x\r\n");
  struct stat status {};
  ASSERT_EQ(stat((folder / "config/nvkeyctl").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  char buffer[8];
  EXPECT_EQ(ini::GetString("windows", "load", "", buffer, sizeof buffer, path), 1);
  EXPECT_EQ(std::string(buffer), "x");
}

}  // namespace
}  // namespace ini_cases
