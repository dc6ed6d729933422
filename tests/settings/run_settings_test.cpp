// Whole runs: the switches, the user profile and the trace boxes in order.

#include <gtest/gtest.h>

#include <algorithm>

#include "memory/allocation.h"
#include "tests/whole_run.h"

namespace {

// Lower case because it is a key of the platform's table; "/uUSER.INI" resolves to this file when
// the program lies in C:\APP.
const std::string kProfile = "c:\\app\\user.ini";

class Settings : public WholeRun {
 protected:
  void TraceEntry(const std::string& file, const std::string& value) {
    platform.profiles[file]["settings"]["nvkeyctldebug"] = value;
  }
};

// The order follows the stages: three boxes for the command line, two for the profile name, two
// for the launcher, then the shell call.
TEST_F(Settings, TheTraceExampleShowsEightBoxesInOrderThenStarts) {
  Run("/z /uUSER.INI /i\"SETUP.EXE /S\"");
  EXPECT_EQ(Seen(), Lines({Information("[CMDLINE] Command Line = /z /uUSER.INI /i\"SETUP.EXE /S\""),
                           Information("[CMDLINE] User Profile Name = USER.INI"),
                           Information("[CMDLINE] Installer Command Line = SETUP.EXE /S"),
                           Information("[LOADPROF] Exe File Name = C:\\APP\\PROG.EXE"),
                           Information("[LOADPROF] User Profile Name = C:\\APP\\USER.INI"),
                           Information("[EXECPROG] Exec Program Command Line = SETUP.EXE /S"),
                           Information("[EXECPROG] ShellExecute Paramters :\nFile Name = SETUP.EXE"
                                       "\nParameters = /S\nDefault Directory = "),
                           {Shell("SETUP.EXE", "/S", "")}}));
  // Trace was on from the command line: the profile was not asked.
  EXPECT_TRUE(platform.Calls({"profile-int"}).empty());
}

TEST_F(Settings, TheProfileEntryTurnsTraceOnForTheLaterBoxes) {
  TraceEntry(kProfile, "1");
  Run("/uUSER.INI /i\"SETUP.EXE /S\"");
  EXPECT_EQ(platform.Calls({"profile-int"}),
            (std::vector<std::string>{"profile-int SETTINGS|NVKeyCtlDebug|0|C:\\APP\\USER.INI"}));
  const auto seen = Seen();
  // A box takes two entries in Seen() and the shell call one, so three boxes and a start give 3 *
  // 2 + 1 = 7. The box texts stand at the odd indexes 1, 3 and 5.
  ASSERT_EQ(seen.size(), 7U);
  // The command line boxes and the program's file name come before the profile is read, so with
  // trace still off then, the resolved name is the first box.
  EXPECT_EQ(seen[1], Information("[LOADPROF] User Profile Name = C:\\APP\\USER.INI")[1]);
  EXPECT_EQ(seen[3], Information("[EXECPROG] Exec Program Command Line = SETUP.EXE /S")[1]);
  EXPECT_EQ(seen[6], Shell("SETUP.EXE", "/S", ""));
}

TEST_F(Settings, TraceFromTheCommandLineIgnoresAnEntryOfZero) {
  TraceEntry(kProfile, "0");
  Run("/z /uUSER.INI");
  // Three command line boxes and two profile boxes; without /i the launcher shows none.
  EXPECT_EQ(platform.Boxes().size(), 5U);
}

TEST_F(Settings, ASwitchZWithAValueLeavesTraceToTheProfile) {
  Run("/zX /uUSER.INI /iSETUP.EXE");
  EXPECT_TRUE(platform.Boxes().empty());
  TraceEntry(kProfile, "1");
  // Clears the first run's records, so that the count below covers the second run alone.
  platform.log.clear();
  Run("/zX /uUSER.INI /iSETUP.EXE");
  EXPECT_EQ(platform.Boxes().size(), 3U);  // the resolved name, then the launcher's two
}

TEST_F(Settings, WithoutSwitchUTheBoxShowsThePrefixAloneAndTheDefaultIsResolved) {
  Run("/z /iSETUP.EXE");
  const auto seen = Seen();
  // Entries 2 and 3 are the second box, entries 8 and 9 the fifth. An empty value turns the box
  // from an information into an exclamation.
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 2, seen.begin() + 4),
            Exclamation("[CMDLINE] User Profile Name = "));
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 8, seen.begin() + 10),
            Information("[LOADPROF] User Profile Name = C:\\APP\\norvella.ini"));
}

TEST_F(Settings, WithoutSwitchITheBoxShowsThePrefixAloneAndNothingStarts) {
  Run("/z");
  const auto seen = Seen();
  // Five boxes of two entries each; a shell call would make it eleven.
  ASSERT_EQ(seen.size(), 10U);
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 4, seen.begin() + 6),
            Exclamation("[CMDLINE] Installer Command Line = "));
  EXPECT_TRUE(platform.Calls({"shell"}).empty());
}

TEST_F(Settings, UpperCaseLettersActAsLowerCase) {
  Run("/Z /UUSER.INI /I\"SETUP.EXE /S\"");
  EXPECT_EQ(platform.Boxes().size(), 7U);
  EXPECT_EQ(platform.Calls({"shell"}), (std::vector<std::string>{Shell("SETUP.EXE", "/S", "")}));
}

TEST_F(Settings, AnUnquotedValueEndsAtASlash) {
  Run("/iC:/APPS/SETUP.EXE");
  // The slash after "C:" starts the next switch, so the shell is asked for "C:" alone. A value
  // holding slashes has to be quoted.
  EXPECT_EQ(platform.Calls({"shell"}), (std::vector<std::string>{Shell("C:", "", "")}));
}

TEST_F(Settings, ABlankOnlyCommandLineReadsTheDefaultProfileAndStartsNothing) {
  Run("  ");
  // Boxes and shell calls are in the filter so that this one comparison also proves that neither
  // happened.
  EXPECT_EQ(
      platform.Calls({"profile-int", "shell", "box"}),
      (std::vector<std::string>{"profile-int SETTINGS|NVKeyCtlDebug|0|C:\\APP\\norvella.ini"}));
}

struct ResolutionCase {
  const char* modulePath;
  const char* commandLine;
  const char* resolved;
};

// Each case leaves /z out, because the resolved name is read from the trace lookup, and that
// lookup is skipped when trace is already on.
class Resolution : public Settings, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(Resolution, ResolvesTheProfileNameAgainstTheProgramsFolder) {
  platform.modulePath = GetParam().modulePath;
  Run(GetParam().commandLine);
  EXPECT_EQ(platform.Calls({"profile-int"}),
            (std::vector<std::string>{"profile-int SETTINGS|NVKeyCtlDebug|0|" +
                                      std::string(GetParam().resolved)}));
}

// A relative name is appended to the program's folder, a leading backslash keeps only the
// program's drive, and a name with a drive is used unchanged, even "D:USER.INI", which has no
// directory.
INSTANTIATE_TEST_SUITE_P(
    Names, Resolution,
    ::testing::Values(
        ResolutionCase{"C:\\APP\\PROG.EXE", "/iX", "C:\\APP\\norvella.ini"},
        ResolutionCase{"C:\\APP\\PROG.EXE", "/uUSER.INI", "C:\\APP\\USER.INI"},
        ResolutionCase{"C:\\APP\\PROG.EXE", "/uDATA\\USER.INI", "C:\\APP\\DATA\\USER.INI"},
        ResolutionCase{"C:\\APP\\PROG.EXE", "/u\\DATA\\USER.INI", "C:\\DATA\\USER.INI"},
        ResolutionCase{"C:\\APP\\PROG.EXE", "/uD:\\DATA\\USER.INI", "D:\\DATA\\USER.INI"},
        ResolutionCase{"C:\\APP\\PROG.EXE", "/uD:USER.INI", "D:USER.INI"},
        // A name that begins with a double-byte character whose trail byte
        // is 0x5C does not begin with a backslash.
        ResolutionCase{"C:\\APP\\PROG.EXE", "/u\x95\x5cX.INI", "C:\\APP\\\x95\x5cX.INI"},
        // A program folder whose last character has the trail byte 0x5C.
        ResolutionCase{"C:\\\x95\x5c\\PROG.EXE", "/uU.INI", "C:\\\x95\x5c\\U.INI"},
        // Without a module path the name is used as it stands.
        ResolutionCase{"", "/u\\DATA\\U.INI", "\\DATA\\U.INI"},
        ResolutionCase{"", "/uU.INI", "U.INI"}));

// A program folder longer than a path piece would be cut into the name of
// another folder: it counts as unknown, and the name is used unchanged.
TEST_F(Settings, AModuleFolderThatAPieceCannotHoldCountsAsUnknown) {
  // \\S\A...A\BCD\ is 258 bytes; cut to 255 it would name \\S\A...A\B.
  const std::string folder = "\\\\S\\" + std::string(249, 'A') + "\\BCD\\";
  ASSERT_EQ(folder.size(), 258U);
  // With the one-letter file name the module path is 259 bytes, which still fits a path buffer; it
  // is the folder's length alone that makes it unknown.
  platform.modulePath = folder + "P";
  Run("/z /uU.INI");
  const auto seen = Seen();
  ASSERT_EQ(seen.size(), 10U);
  // The unknown module path is shown as an empty value, hence the exclamation.
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 6, seen.begin() + 8),
            Exclamation("[LOADPROF] Exe File Name = "));
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 8, seen.begin() + 10),
            Information("[LOADPROF] User Profile Name = U.INI"));

  // The second run leaves trace off, so the profile is asked and the call shows that the name used
  // is the one displayed above.
  platform.log.clear();
  Run("/uU.INI");
  EXPECT_EQ(platform.Calls({"profile-int"}),
            (std::vector<std::string>{"profile-int SETTINGS|NVKeyCtlDebug|0|U.INI"}));
}

// Memory that runs out inside a stage: one fatal box, and when it came
// before the shell was asked, nothing started.
TEST_F(Settings, MemoryExhaustionAtEveryAllocationOfTheTraceRun) {
  const std::string commandLine = "/z /uUSER.INI /i\"SETUP.EXE /S\"";
  // A run without failures first, to learn how many allocations the sweep must cover.
  Run(commandLine);
  const std::uint32_t allocations = allocation::Count();
  // Guards against an empty sweep: with a count of zero the loop below would check nothing and
  // pass.
  ASSERT_GT(allocations, 20U);
  for (std::uint32_t n = 1; n <= allocations; ++n) {
    platform.log.clear();
    TestPlatform::FailAllocationAt(n);
    EXPECT_EQ(Run(commandLine), 0);
    const auto boxes = platform.Boxes();
    ASSERT_FALSE(boxes.empty()) << n;
    // Trace boxes may come before the fatal one, but none may follow it: the run ends at the
    // failure. The count after this check rules out a second fatal box earlier in the log.
    EXPECT_EQ(boxes.back().rfind("box 4112 ", 0), 0U) << n;
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [](const std::string& box) { return box.rfind("box 4112 ", 0) == 0; }),
              1)
        << n;
    EXPECT_TRUE(platform.Calls({"shell"}).empty()) << n;
    // Running out of memory still ends the program in the normal way, with the quit as the last
    // thing logged.
    EXPECT_EQ(platform.log.back(), "quit 0") << n;
  }
  // Turns the failure off again, so that nothing after the sweep meets an armed allocation.
  TestPlatform::FailAllocationAt(0);
}

}  // namespace
