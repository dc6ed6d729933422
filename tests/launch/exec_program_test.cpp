// Starting the installer command line: the split, the shell's arguments,
// refusals and their trace boxes.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/whole_run.h"

namespace {

struct SplitCase {
  // Written as it stands between the quotes of the switch, where the parser turns two backslashes
  // into one. The four in the C++ literal D:\\\\INSTALL are two on the command line and one in the
  // value.
  const char* installer;  // the value of switch i
  const char* file;
  const char* parameters;
  const char* directory;
};

class Split : public WholeRun, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, HandsTheShellProgramParametersAndDirectory) {
  const SplitCase& c = GetParam();
  Run(std::string("/i\"") + c.installer + "\"");
  EXPECT_EQ(platform.Calls({"shell"}),
            (std::vector<std::string>{Shell(c.file, c.parameters, c.directory)}));
}

// The first blank splits program from parameters, and further blanks belong to the parameters: two
// blanks before /S leave one. A leading blank therefore gives an empty program, and C:\MY
// APP\SETUP.EXE is cut after C:\MY. The directory is the program up to its last backslash, without
// it, so E:\SETUP.EXE gives E:. Forward slashes do not count, and D:/INSTALL/SETUP.EXE has no
// directory.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Split,
    ::testing::Values(SplitCase{"SETUP.EXE", "SETUP.EXE", "", ""},
                      SplitCase{"D:\\\\INSTALL\\\\SETUP.EXE /S /D", "D:\\INSTALL\\SETUP.EXE",
                                "/S /D", "D:\\INSTALL"},
                      SplitCase{"E:\\\\SETUP.EXE", "E:\\SETUP.EXE", "", "E:"},
                      SplitCase{"D:\\\\PRODUCT\\\\README.TXT", "D:\\PRODUCT\\README.TXT", "",
                                "D:\\PRODUCT"},
                      SplitCase{"A:\\\\SETUP.EXE ", "A:\\SETUP.EXE", "", "A:"},
                      SplitCase{" SETUP.EXE /S", "", "SETUP.EXE /S", ""},
                      SplitCase{"SETUP.EXE  /S", "SETUP.EXE", " /S", ""},
                      SplitCase{"C:\\\\MY APP\\\\SETUP.EXE", "C:\\MY", "APP\\SETUP.EXE", "C:"},
                      SplitCase{"D:/INSTALL/SETUP.EXE", "D:/INSTALL/SETUP.EXE", "", ""},
                      // The trail byte 0x5C of 0x95 0x5C is no backslash.
                      SplitCase{"D:\\\\\x95\x5c.EXE", "D:\\\x95\x5c.EXE", "", "D:"},
                      SplitCase{"\x95\\A.EXE", "\x95\\A.EXE", "", ""}));

struct RefusalCase {
  const char* name;
  std::uint16_t result;
  bool trace;
  bool noAssociationBox;
};

class Refusal : public WholeRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ShowsMessage1049WithTheWholeCommandLineAndTheNumber) {
  const RefusalCase& c = GetParam();
  platform.shellResult = c.result;
  Run(std::string(c.trace ? "/z " : "") + "/i\"D:\\\\SETUP.EXE /S\"");
  const std::string number = std::to_string(c.result);
  std::string message = TableText(1049);
  // The message shows the value after unescaping, parameters included, not the text typed on the
  // command line.
  message.replace(message.find("%1"), 2, "D:\\SETUP.EXE /S");
  message.replace(message.find("%2"), 2, number);

  auto seen = Seen();
  const auto shell = std::find(seen.begin(), seen.end(), Shell("D:\\SETUP.EXE", "/S", "D:"));
  ASSERT_NE(shell, seen.end());
  // Tracing may add boxes before the launch, so the comparison starts behind the shell entry.
  const std::vector<std::string> after(shell + 1, seen.end());
  EXPECT_EQ(after, c.noAssociationBox
                       ? Lines({Exclamation(message),
                                Information("[EXECPROG] No Association in the Registry (31)")})
                       : Exclamation(message));
}

// 32 is the highest result that counts as a refusal; the test below takes 33, the lowest start.
// The extra box needs both result 31 and tracing, so each is also tried without the other.
INSTANTIATE_TEST_SUITE_P(Results, Refusal,
                         ::testing::Values(RefusalCase{"NotFound", 2, false, false},
                                           RefusalCase{"NotFoundTraced", 2, true, false},
                                           RefusalCase{"NoAssociation", 31, false, false},
                                           RefusalCase{"NoAssociationTraced", 31, true, true},
                                           RefusalCase{"Zero", 0, false, false},
                                           RefusalCase{"ThirtyTwo", 32, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WholeRun, AnyResultAbove32IsAStart) {
  platform.shellResult = 33;
  Run("/iSETUP.EXE");
  // Without /z there are no trace boxes, so one box of any kind would mean a refusal.
  EXPECT_TRUE(platform.Boxes().empty());
}

}  // namespace
