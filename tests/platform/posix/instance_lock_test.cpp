#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/posix/temp_root.h"

namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public TempRootTest {
 protected:
  static mode_t Mode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }

  // The descriptor of this process that has `path` open, or -1.
  static int DescriptorOf(const std::string& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error) == path) {
        return std::atoi(entry.path().filename().c_str());
      }
    }
    return -1;
  }
};

TEST_F(InstanceLockTest, ThePrivateRuntimeDirectoryIsUsed) {
  const std::string runtime = root_ + "/runtime";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  EXPECT_EQ(posix::LockDirectory(runtime.c_str(), root_).value_or("<none>"), runtime);
}

TEST_F(InstanceLockTest, AnUnsafeOrMissingRuntimeDirectoryGivesWayToAPrivateOne) {
  const std::string open = root_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string link = root_ + "/link";
  ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
  const std::string own = root_ + "/nvkeyctl-" + std::to_string(geteuid());

  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/dir", open.c_str(),
                              link.c_str(), "/nonexistent/run"}) {
    EXPECT_EQ(posix::LockDirectory(runtime, root_).value_or("<none>"), own)
        << (runtime != nullptr ? runtime : "<unset>");
    EXPECT_EQ(Mode(own), 0700u);
  }
}

TEST_F(InstanceLockTest, AnUnsafePrivateDirectoryIsRefused) {
  const std::string own = root_ + "/nvkeyctl-" + std::to_string(geteuid());
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);

  ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
  EXPECT_FALSE(posix::LockDirectory(nullptr, root_).has_value()) << "a symbolic link";
  ASSERT_EQ(unlink(own.c_str()), 0);

  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  EXPECT_FALSE(posix::LockDirectory(nullptr, root_).has_value()) << "readable by others";
  ASSERT_EQ(chmod(own.c_str(), 0700), 0);
  EXPECT_TRUE(posix::LockDirectory(nullptr, root_).has_value());
}

TEST_F(InstanceLockTest, TheNameFollowsTheProgramFile) {
  const std::string name = posix::LockFileName("/opt/catalog/nvkeyctl");
  EXPECT_EQ(name, posix::LockFileName("/opt/catalog/nvkeyctl"));
  EXPECT_NE(name, posix::LockFileName("/opt/other/nvkeyctl"));
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_EQ(name.rfind("nvkeyctl-", 0), 0u);
}

TEST_F(InstanceLockTest, OneHolderAtATime) {
  const std::string path = root_ + "/" + posix::LockFileName("/opt/catalog/nvkeyctl");
  using Outcome = posix::InstanceLock::Outcome;
  {
    posix::InstanceLock first;
    ASSERT_EQ(first.Acquire(path), Outcome::acquired);
    EXPECT_EQ(Mode(path), 0600u);

    // flock locks belong to an open file, so a second open in this process
    // meets the first as another process would.
    posix::InstanceLock second;
    EXPECT_EQ(second.Acquire(path), Outcome::heldElsewhere);
    EXPECT_FALSE(second.held());

    const int descriptor = DescriptorOf(path);
    ASSERT_GE(descriptor, 0);
    EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << "a started program would inherit it";
  }
  posix::InstanceLock after;
  EXPECT_EQ(after.Acquire(path), Outcome::acquired) << "the lock ends with its holder";
}

TEST_F(InstanceLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  const std::string target = root_ + "/target";
  const std::string path = root_ + "/lock";
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  posix::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(path), posix::InstanceLock::Outcome::unavailable);
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
