// The run's order, the running-instance guard, and its ends.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/fatal_texts.h"
#include "tests/whole_run.h"

namespace {

// The guard searches for this text second, after NVKeyCtl, and the boxes take it as their caption.
const std::string kTitle = TableText(57344);

class TheRun : public WholeRun {};

TEST_F(TheRun, SetsTheDialogColoursFirstAndPostsTheQuitMessageLast) {
  EXPECT_EQ(Run("/iSETUP.EXE"), 0);
  // Calls keeps the log entries with these names in logged order, whatever the order of the list:
  // quit is named before shell here, yet must come last.
  const auto calls = platform.Calls({"colours", "quit", "shell"});
  EXPECT_EQ(calls, (std::vector<std::string>{"colours 192,192,192 0,0,0",
                                             Shell("SETUP.EXE", "", ""), "quit 0"}));
  // The filter above leaves the error mode out, so the raw log is needed to show that it is set
  // before even the colours.
  EXPECT_EQ(platform.log.front(), "errormode 32769");
}

TEST_F(TheRun, AWindowWithTheCaptionTextIsBroughtForwardAndNothingElseHappens) {
  platform.windows = {{7, "NVKeyCtl"}};
  EXPECT_EQ(Run("/z /iSETUP.EXE"), 0);
  // Box, show, shell and module are asked for although none is expected: their absence shows that
  // the run ended at the guard. The command line is read before the search, but its switches have
  // no effect here, so /z brings no trace box.
  EXPECT_EQ(platform.Calls({"find", "beep", "box", "popup", "top", "iconic", "show", "cmdline",
                            "shell", "module", "quit"}),
            (std::vector<std::string>{"cmdline", "find NVKeyCtl", "beep 48", "popup 7", "top 7",
                                      "iconic 7", "quit 0"}));
}

TEST_F(TheRun, AWindowWithTheApplicationTitleIsFoundWhenNoneHasTheCaptionText) {
  platform.windows = {{9, kTitle}};
  // The command line is empty, yet no box is logged: a window that is found ends the run before
  // message 1024 is due.
  Run("");
  EXPECT_EQ(platform.Calls({"find", "top", "box"}),
            (std::vector<std::string>{"find NVKeyCtl", "find " + kTitle, "top 9"}));
}

TEST_F(TheRun, TheCaptionTextWinsWhenBothWindowsExist) {
  platform.windows = {{9, kTitle}, {7, "nvkeyctl"}};  // titles compare without case
  Run("/iSETUP.EXE");
  EXPECT_EQ(platform.Calls({"find", "top"}), (std::vector<std::string>{"find NVKeyCtl", "top 7"}));
}

TEST_F(TheRun, AMinimisedWindowIsRestoredAndItsLastPopupEndsOnTop) {
  // The fields are handle, title, minimised and last pop-up. Pop-up 8 is asked for first but
  // raised last: window 7 comes to the top, is found iconic and is restored with show command 9,
  // and then 8 is put above it.
  platform.windows = {{7, "NVKeyCtl", true, 8}};
  Run("/iSETUP.EXE");
  EXPECT_EQ(platform.Calls({"popup", "top", "iconic", "show"}),
            (std::vector<std::string>{"popup 7", "top 7", "iconic 7", "show 7 9", "top 8"}));
}

TEST_F(TheRun, AnotherCopyWithoutAWindowGivesMessage1039AndStartsNothing) {
  // No window is scripted, so both searches fail and the previous-instance value decides. Seen
  // also reports shell calls, so equality with the one message shows that SETUP.EXE was not
  // started.
  platform.previousInstance = 1;
  EXPECT_EQ(Run("/iSETUP.EXE"), 0);
  EXPECT_EQ(Seen(), Exclamation(TableText(1039)));
}

TEST_F(TheRun, AnEmptyCommandLineGivesMessage1024Only) {
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(Seen(), Exclamation(TableText(1024)));
  EXPECT_TRUE(platform.Calls({"module", "profile-int"}).empty());
}

TEST_F(TheRun, AnEmptyCommandLineWhileAnotherCopyShowsABoxBringsThatBoxForward) {
  platform.windows = {{5, kTitle}};
  Run("");
  EXPECT_EQ(Seen(), (std::vector<std::string>{"beep 48"}));
  EXPECT_EQ(platform.Calls({"top"}), (std::vector<std::string>{"top 5"}));
}

TEST_F(TheRun, ACommandLineOfBlanksGoesOnToTheStages) {
  Run("   ");
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(platform.Calls({"module", "profile-int"}).size(), 2U);
}

TEST_F(TheRun, ACommandLineThatCannotBeHeldGivesMessage1025AndNothingIsRead) {
  platform.commandLineStatus = CommandLineStatus::unreadable;
  EXPECT_EQ(Run("/iSETUP.EXE"), 0);
  EXPECT_EQ(Seen(), Exclamation(TableText(1025)));
  EXPECT_TRUE(platform.Calls({"module", "profile-int", "shell"}).empty());
}

TEST_F(TheRun, TheApplicationTitleFallsBackToTheProgramFileName) {
  // nullopt takes the entry out of the string table. The caption then comes from the module path
  // without directory and extension: C:\APP\SETUPKEY.EXE gives SETUPKEY.
  platform.stringOverrides[57344] = std::nullopt;
  platform.modulePath = "C:\\APP\\SETUPKEY.EXE";
  Run("");
  EXPECT_EQ(platform.Boxes(), (std::vector<std::string>{"box 48 SETUPKEY|" + TableText(1024)}));
}

// A failure anywhere in the run is reported once, by the run, with the fixed
// text of its kind, and nothing follows it but the quit message.
struct FailureCase {
  const char* name;
  const char* failCall;  // a platform call that raises, or "" for memory
  // Counts from 1: the nth call of failCall or, when that is empty, the nth text allocation.
  int occurrence;
  std::int16_t kind;
};

class RunFailure : public WholeRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailure, IsReportedOnceWithItsFatalText) {
  const FailureCase& c = GetParam();
  if (*c.failCall != '\0') {
    platform.failCall = c.failCall;
    platform.failOccurrence = c.occurrence;
  } else {
    TestPlatform::FailAllocationAt(static_cast<std::uint32_t>(c.occurrence));
  }
  EXPECT_EQ(Run("/z /uUSER.INI /iSETUP.EXE"), 0);
  const auto seen = Seen();
  ASSERT_GE(seen.size(), 2U);
  // With /z, trace boxes may come before the failure, so just the last two lines, the beep and the
  // box, are compared. The size check above has to stop a shorter list first, since end() - 2
  // would then point before its start.
  const std::vector<std::string> last(seen.end() - 2, seen.end());
  EXPECT_EQ(last, Box(4112, FatalText(c.kind)));
  EXPECT_EQ(platform.Calls({"quit"}), (std::vector<std::string>{"quit 0"}));
  EXPECT_EQ(platform.log.back(), "quit 0");
}

// Occurrence 8 depends on the number of text allocations made before the command-line stage. A
// change that adds or removes one moves the failure elsewhere while the expected box stays the
// same, so the test could still pass without covering that stage.
INSTANTIATE_TEST_SUITE_P(Failures, RunFailure,
                         ::testing::Values(FailureCase{"MemoryAtTheCaptionText", "", 1, 1},
                                           FailureCase{"MemoryInTheCommandLineStage", "", 8, 1},
                                           FailureCase{"FrameworkErrorInTheGuard", "find", 1, 0},
                                           FailureCase{"FrameworkErrorReadingTheModulePath",
                                                       "module", 1, 0},
                                           FailureCase{"FrameworkErrorInTheShell", "shell", 1, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Memory that runs out below the program's own texts, as a platform call's
// std::bad_alloc, is memory exhaustion: one fatal box, nothing started after.
class RunBadAlloc : public WholeRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(RunBadAlloc, IsReportedOnceAsMemoryExhaustion) {
  platform.failCall = GetParam();
  platform.failWithBadAlloc = true;
  EXPECT_EQ(Run("/z /uUSER.INI /iSETUP.EXE"), 0);
  const auto seen = Seen();
  ASSERT_GE(seen.size(), 2U);
  const std::vector<std::string> last(seen.end() - 2, seen.end());
  EXPECT_EQ(last, Box(4112, FatalText(fatal_kind::kOutOfMemory)));
  // rfind with position 0 is a starts-with test. The check of the last two lines would miss an
  // earlier fatal box, hence the count over the whole run. In the box case the report goes through
  // the very call that raised, and must still appear.
  const auto fatalBoxes = std::count_if(seen.begin(), seen.end(), [](const std::string& line) {
    return line.rfind("box 4112 ", 0) == 0;
  });
  EXPECT_EQ(fatalBoxes, 1);
  EXPECT_EQ(platform.log.back(), "quit 0");
}

INSTANTIATE_TEST_SUITE_P(PlatformCalls, RunBadAlloc,
                         ::testing::Values("find", "module", "box", "shell"),
                         [](const auto& p) { return std::string(p.param); });

TEST_F(TheRun, ABadAllocBeforeTheShellStartsNothing) {
  platform.failCall = "module";
  platform.failWithBadAlloc = true;
  Run("/z /uUSER.INI /iSETUP.EXE");
  EXPECT_TRUE(platform.Calls({"shell"}).empty());
}

}  // namespace
