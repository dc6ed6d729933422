// A read takes the whole file, also when the file holds more than its size
// said when it was opened (the read grows its buffer on to the end).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ini/profile.h"

namespace {

// A process of ours that waits, with an environment of one entry; its
// environment file in /proc reads as an INI line "NAME=value" and says its
// size is 0.
class WaitingProcess {
 public:
  explicit WaitingProcess(const std::string& environmentEntry) {
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep, seconds, nullptr};
    std::string entry = environmentEntry;
    char* environment[] = {entry.data(), nullptr};
    started_ = posix_spawnp(&process_, "sleep", nullptr, nullptr, arguments, environment) == 0;
  }
  ~WaitingProcess() {
    if (!started_) return;
    kill(process_, SIGKILL);
    waitpid(process_, nullptr, 0);
  }
  WaitingProcess(const WaitingProcess&) = delete;
  WaitingProcess& operator=(const WaitingProcess&) = delete;

  // Whether the process has started and its environment is in place: the
  // spawn returns once the program is loaded, a moment before the system
  // has set out its environment.
  bool Ready() const {
    for (int attempt = 0; started_ && attempt < 500; ++attempt) {
      std::ifstream file(environmentFile());
      if (file.get() != std::ifstream::traits_type::eof()) return true;
      usleep(10000);
    }
    return false;
  }
  std::string environmentFile() const { return "/proc/" + std::to_string(process_) + "/environ"; }

 private:
  pid_t process_ = 0;
  bool started_ = false;
};

TEST(ProfileFileRead, ReadsOnPastTheSizeTheFileGave) {
  // Many times the buffer a size of 0 starts with, so that it grows again and again.
  const std::string value(20000, 'v');
  WaitingProcess process("PROFILE_ENTRY=" + value + "end");
  ASSERT_TRUE(process.Ready());
  std::vector<char> buffer(32768);
  const int copied = ini::GetString("", "PROFILE_ENTRY", "d", buffer.data(),
                                    static_cast<int>(buffer.size()), process.environmentFile());
  EXPECT_EQ(std::string(buffer.data()), value + "end");
  EXPECT_EQ(copied, static_cast<int>(value.size() + 3));
}

}  // namespace
