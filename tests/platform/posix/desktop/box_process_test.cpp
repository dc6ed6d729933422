#include "platform/posix/desktop/box_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "tests/platform/posix/temp_root.h"

namespace {

class MessageBoxProcessTest : public TempRootTest {};

TEST_F(MessageBoxProcessTest, AHelperNotReadyInTimeCountsAsNoDisplayAndEnds) {
  // A helper whose toolkit never reaches its display: it says nothing.
  const std::string helper = root_ + "/silent-helper";
  const std::string pidFile = root_ + "/pid";
  std::ofstream(helper) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nexec sleep 600\n";
  ASSERT_EQ(chmod(helper.c_str(), 0700), 0);

  desktop::MessageBoxProcess boxes;
  EXPECT_FALSE(boxes.Ready(helper, false, false));
  EXPECT_FALSE(boxes.Gone());
  EXPECT_FALSE(boxes.Ready(helper, false, false));  // asked once for the run
  // It was ended (on a very busy machine perhaps before it wrote its
  // number).
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  if (pid > 0) {
    EXPECT_EQ(kill(pid, 0), -1) << "the helper was left running";
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST_F(MessageBoxProcessTest, AHelperThatDoesNotAnswerTheBellIsADisplayGone) {
  // Ready, then silent: its display stopped answering the toolkit.
  const std::string helper = root_ + "/stalled-helper";
  std::ofstream(helper) << "#!/bin/sh\nhead -c 1 <&3 >/dev/null\nprintf R >&3\nexec sleep 600\n";
  ASSERT_EQ(chmod(helper.c_str(), 0700), 0);

  desktop::MessageBoxProcess boxes;
  ASSERT_TRUE(boxes.Ready(helper, false, false));
  EXPECT_FALSE(boxes.Beep());
  EXPECT_TRUE(boxes.Gone());
  EXPECT_EQ(boxes.Show("caption", "text", 48, Rgb{192, 192, 192}, Rgb{0, 0, 0}),
            desktop::MessageBoxProcess::Outcome::displayGone);
}

}  // namespace
