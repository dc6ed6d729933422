#include "util/path_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"
#include "tests/util/allocation_failures.h"

namespace {

// Passes the length explicitly, so the bytes are taken as they are, including lone lead bytes.
Text Bytes(const std::string& bytes) {
  return Text(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Builds the string from the stored length rather than up to a terminator, so a wrong length shows
// up as a difference.
std::string Str(const Text& text) {
  return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// Sets the path and starts a walk on it, so that a test can tell whether an
// operation touched the cursor.
void SetWalking(PathHelper& helper, const std::string& path) {
  helper.SetText(Bytes(path));
  Text out;
  helper.FirstChar(out);
}

const std::string kTrail5C = "\x95\x5c";  // a double-byte character whose trail byte is '\'

TEST(PathHelperSplit, SplitsIntoDriveDirectoryBaseNameAndExtension) {
  TestPlatform platform;
  struct Case {
    std::string path;
    std::int16_t result;
    std::string drive;
    std::string directory;
    std::string baseName;
    std::string extension;
  };
  // 40000 is more than a signed 16-bit number can hold, so a length or position kept in that width
  // would go wrong here.
  const std::string longPath = "C:\\" + std::string(40000, 'A') + "\\TOOL.EXE";
  // The last dot after the last separator starts the extension: "TOOL.TAR.GZ" gives "TOOL.TAR" and
  // ".GZ", while the dot in "A.B\X" belongs to the directory. In the cut directories the leading
  // backslash counts, so 254 letters remain. After a backslash and 253 letters only one byte is
  // left, so a double-byte character is dropped whole and the piece ends at 254 bytes.
  const Case cases[] = {
      {"D:\\APPS\\TOOL.EXE", 1, "D:", "\\APPS\\", "TOOL", ".EXE"},
      {"TOOL", 1, "", "", "TOOL", ""},
      {"D:TOOL.EXE", 1, "D:", "", "TOOL", ".EXE"},
      {"\\APPS\\", 1, "", "\\APPS\\", "", ""},
      {"D:/APPS/TOOL", 1, "D:", "/APPS/", "TOOL", ""},
      {"A.B\\X", 1, "", "A.B\\", "X", ""},
      {"TOOL.TAR.GZ", 1, "", "", "TOOL.TAR", ".GZ"},
      {".INI", 1, "", "", "", ".INI"},
      {"C:", 1, "C:", "", "", ""},
      {"", 0, "", "", "", ""},
      // A trail byte 0x5C is no separator.
      {"C:\\APPS\\" + kTrail5C + "X.EXE", 1, "C:", "\\APPS\\", kTrail5C + "X", ".EXE"},
      {"C:\\" + kTrail5C + "\\A", 1, "C:", "\\" + kTrail5C + "\\", "A", ""},
      // A lone lead byte at the end stays with the name.
      {"C:\\A\\B\x95", 1, "C:", "\\A\\", "B\x95", ""},
      {"C:\\A\\\x95", 1, "C:", "\\A\\", "\x95", ""},
      // Pieces are cut to 255 bytes, never inside a double-byte character.
      {"\\" + std::string(298, 'A') + "\\X", 1, "", "\\" + std::string(254, 'A'), "X", ""},
      {std::string(300, 'B'), 1, "", "", std::string(255, 'B'), ""},
      {"X." + std::string(299, 'E'), 1, "", "", "X", "." + std::string(254, 'E')},
      {"\\" + std::string(253, 'A') + kTrail5C + "\\X", 1, "", "\\" + std::string(253, 'A'), "X",
       ""},
      {longPath, 1, "C:", "\\" + std::string(254, 'A'), "TOOL", ".EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size() > 60 ? c.path.substr(0, 60) + "..." : c.path);
    PathHelper helper;
    SetWalking(helper, c.path);
    // Kept to show afterwards that splitting leaves both path and walk untouched.
    const std::int16_t cursor = helper.cursor;
    // Old contents in all four outputs show that each is overwritten, also when its piece is empty
    // or the result is 0.
    Text drive("stale");
    Text directory("stale");
    Text baseName("stale");
    Text extension("stale");
    EXPECT_EQ(helper.SplitPath(drive, directory, baseName, extension), c.result);
    EXPECT_EQ(Str(drive), c.drive);
    EXPECT_EQ(Str(directory), c.directory);
    EXPECT_EQ(Str(baseName), c.baseName);
    EXPECT_EQ(Str(extension), c.extension);
    EXPECT_EQ(Str(helper), c.path);
    EXPECT_EQ(helper.cursor, cursor);
  }
}

TEST(PathHelperMake, ComposesFromPiecesAndRefusesWhatWouldNotFit) {
  TestPlatform platform;
  struct Case {
    std::string drive;
    std::string directory;
    std::string baseName;
    std::string extension;
    std::int16_t result;
    std::string path;
  };
  // 2 + 251 + 1 + 5 = 259 bytes: the longest path that fits in 260.
  const std::string directory251 = "\\" + std::string(250, 'A');
  // Only the first letter of the drive is used, so "D:\APPS" gives "D:". A backslash is added
  // after a directory unless it ends in a separator of either kind; a trail byte 0x5C does not
  // count as one. A missing dot is put before the extension. Six letters B make 2 + 251 + 1 + 6 =
  // 260 bytes, one too many, so the result is 0 and the path empty.
  const Case cases[] = {
      {"D", "\\APPS", "TOOL", "EXE", 1, "D:\\APPS\\TOOL.EXE"},
      {"D:\\APPS", "", "TOOL", "", 1, "D:TOOL"},
      {"", "\\APPS\\", "T", "", 1, "\\APPS\\T"},
      {"", "\\APPS/", "T", "", 1, "\\APPS/T"},
      {"", "", "T", ".EXE", 1, "T.EXE"},
      {"", "", "T", "", 1, "T"},
      {"", "", "", "", 1, ""},
      {"", "\\" + kTrail5C, "T", "", 1, "\\" + kTrail5C + "\\T"},
      {"C", directory251, "BBBBB", "", 1, "C:" + directory251 + "\\BBBBB"},
      {"C", directory251, "BBBBBB", "", 0, ""},
      {"", std::string(40000, 'A'), "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    PathHelper helper;
    SetWalking(helper, "old");
    EXPECT_EQ(
        helper.MakePath(Bytes(c.drive), Bytes(c.directory), Bytes(c.baseName), Bytes(c.extension)),
        c.result);
    EXPECT_EQ(Str(helper), c.path);
    // The walk ends on refusal too, because a refused MakePath still replaces the old text with an
    // empty one.
    EXPECT_EQ(helper.cursor, -1);
  }
}

TEST(PathHelperSetPart, ReplacesOnePieceOrLeavesThePath) {
  TestPlatform platform;
  struct Case {
    std::string path;
    std::string value;
    std::int16_t part;
    std::int16_t result;
    std::string after;
  };
  const std::string tool = "D:\\APPS\\TOOL.EXE";
  // 3 + 250 + 6 = 259 bytes, already the longest allowed, so changing "B" to "LONGER" must be
  // refused.
  const std::string path259 = "C:\\" + std::string(250, 'A') + "\\B.EXE";
  // Replacing the file name replaces base name and extension together: "README" drops ".EXE", and
  // an empty value leaves the folder. The numbers 0, 6 and -1 name no part, and an empty path has
  // nothing to replace. In the last row the directory is cut to 255 bytes and then gets a closing
  // backslash, so the result has 258 bytes and fits.
  const Case cases[] = {
      {tool, "INI", path_part::kExtension, 1, "D:\\APPS\\TOOL.INI"},
      {tool, ".TXT", path_part::kExtension, 1, "D:\\APPS\\TOOL.TXT"},
      {tool, "", path_part::kExtension, 1, "D:\\APPS\\TOOL"},
      {tool, "X", path_part::kBaseName, 1, "D:\\APPS\\X.EXE"},
      {tool, "A.B.Z", path_part::kFileName, 1, "D:\\APPS\\A.B.Z"},
      {tool, "README", path_part::kFileName, 1, "D:\\APPS\\README"},
      {tool, "", path_part::kFileName, 1, "D:\\APPS\\"},
      {"D:\\APPS\\", "", path_part::kDirectory, 1, "D:"},
      {tool, "\\NEW", path_part::kDirectory, 1, "D:\\NEW\\TOOL.EXE"},
      {tool, "\\" + kTrail5C, path_part::kDirectory, 1, "D:\\" + kTrail5C + "\\TOOL.EXE"},
      {tool, "E", path_part::kDrive, 1, "E:\\APPS\\TOOL.EXE"},
      {tool, "", path_part::kDrive, 1, "\\APPS\\TOOL.EXE"},
      {"D:\\" + kTrail5C + "\\TOOL.EXE", "", path_part::kFileName, 1, "D:\\" + kTrail5C + "\\"},
      {tool, "X", 0, 0, tool},
      {tool, "X", 6, 0, tool},
      {tool, "X", -1, 0, tool},
      {"", "X", path_part::kBaseName, 0, ""},
      {"", "X", path_part::kFileName, 0, ""},
      {path259, "LONGER", path_part::kBaseName, 0, path259},
      // Pieces longer than 255 bytes are cut; the rest of the path is kept.
      {"C:\\" + std::string(40000, 'A') + "\\TOOL.EXE", "", path_part::kFileName, 1,
       "C:\\" + std::string(254, 'A') + "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40) + " part " + std::to_string(c.part) + " " + c.value);
    PathHelper helper;
    SetWalking(helper, c.path);
    const std::int16_t cursor = helper.cursor;
    EXPECT_EQ(helper.SetPathPart(Bytes(c.value), c.part), c.result);
    EXPECT_EQ(Str(helper), c.after);
    // A refused change keeps the path, so the walk on it stays valid; a successful one gives a new
    // text and ends the walk.
    EXPECT_EQ(helper.cursor, c.result != 0 ? -1 : cursor);
  }
}

TEST(PathHelperBareName, OnlyANameWithoutDriveAndDirectory) {
  TestPlatform platform;
  struct Case {
    std::string path;
    std::int16_t bare;
  };
  // The base name must not be empty, which is why ".EXE" is refused: all of it is extension. The
  // trail byte 0x5C in the third row is not taken for a directory.
  const Case cases[] = {{"TOOL.EXE", 1}, {"TOOL", 1},   {kTrail5C + "X", 1}, {".EXE", 0},
                        {"D:TOOL", 0},   {"\\TOOL", 0}, {"APPS\\TOOL", 0},   {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathHelper helper;
    helper.SetText(Bytes(c.path));
    EXPECT_EQ(helper.IsBareFileName(), c.bare);
  }
}

TEST(PathHelperModule, ModulePathAndTheDirectoryAndDriveDerivedFromIt) {
  struct Case {
    std::string modulePath;
    std::int16_t result;
    std::string directory;
    std::string drive;
  };
  // 3 + 249 + 7 = 259 bytes, the longest module path that fits; one more letter is refused.
  const std::string path259 = "C:\\" + std::string(249, 'A') + "\\PROG.E";
  // The directory is measured without the drive but with both backslashes: 253 letters give 255
  // bytes, 254 give 256. With 254 letters the whole path is still only 259 bytes, so it is the
  // directory limit that refuses it.
  const Case cases[] = {
      {"C:\\APP\\PROG.EXE", 1, "C:\\APP\\", "C:"},
      {"D:\\" + kTrail5C + "\\PROG.EXE", 1, "D:\\" + kTrail5C + "\\", "D:"},
      {path259, 1, "C:\\" + std::string(249, 'A') + "\\", "C:"},
      {path259 + "X", 0, "", ""},  // 260 bytes do not fit with the terminator
      // A directory of 255 bytes is whole; of 256 or more it would be cut,
      // and the module path counts as one that cannot be had.
      {"C:\\" + std::string(253, 'A') + "\\P", 1, "C:\\" + std::string(253, 'A') + "\\", "C:"},
      {"C:\\" + std::string(254, 'A') + "\\P", 0, "", ""},
      {"\\" + std::string(253, 'A') + "\\P", 1, "\\" + std::string(253, 'A') + "\\", ""},
      {"\\\\S\\" + std::string(251, 'A') + "\\BC\\P", 0, "", ""},
      {"", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modulePath.substr(0, 40));
    // A new platform for each row, so that the log holds this row's single module call.
    TestPlatform platform;
    platform.modulePath = c.modulePath;
    PathHelper helper;
    SetWalking(helper, "old");
    EXPECT_EQ(helper.GetModulePath(0), c.result);
    EXPECT_EQ(platform.Calls({"module"}), std::vector<std::string>{"module 0"});
    EXPECT_EQ(Str(helper), c.result != 0 ? c.modulePath : "");
    // A module path that cannot be had empties the text but does not move the cursor, which stays
    // at 1 from the walk on "old".
    EXPECT_EQ(helper.cursor, c.result != 0 ? -1 : 1);

    // Removing the file name leaves the folder, and removing the directory from that leaves the
    // drive. After a refused module path both steps work on an empty path and answer 0 as well. A
    // path without a drive ends up empty, yet the result is still 1.
    EXPECT_EQ(helper.SetPathPart(Text(), path_part::kFileName), c.result);
    EXPECT_EQ(Str(helper), c.directory);
    EXPECT_EQ(helper.SetPathPart(Text(), path_part::kDirectory), c.result);
    EXPECT_EQ(Str(helper), c.drive);
  }
}

TEST(PathHelperCopy, CopyTextFromTakesTheTextAndEndsTheWalk) {
  TestPlatform platform;
  TextHelper source;
  source.SetText("D:\\APPS\\TOOL.EXE");
  source.numberBufferSize = 9;
  Text out;
  source.FirstChar(out);
  PathHelper helper;
  SetWalking(helper, "old");
  helper.CopyTextFrom(source);
  EXPECT_STREQ(helper.GetString(), "D:\\APPS\\TOOL.EXE");
  EXPECT_EQ(helper.cursor, -1);
  // Only the text is taken over: the source's 9 and its walk stay behind, and the helper keeps its
  // own 32.
  EXPECT_EQ(helper.numberBufferSize, 32);
}

TEST(PathHelperFailures, FilledTextsAreEmptiedAndTheExceptionPasses) {
  TestPlatform platform;
  const std::string tool = "D:\\APPS\\TOOL.EXE";
  PathHelper helper;
  TextHelper source;
  Text drive;
  Text directory;
  Text baseName;
  Text extension;
  // Built outside the operations, so its allocation is not among those made to fail.
  const Text name("README.TXT");
  // Runs before every attempt, because the one before may have emptied or half filled these
  // objects. The pieces are set to "stale" so that the emptiness checks after a failure mean
  // something.
  const auto reset = [&] {
    helper.Empty();  // no buffer left over for the operation to reuse
    SetWalking(helper, tool);
    source.SetText("C:\\OTHER\\FILE.INI");
    drive = "stale";
    directory = "stale";
    baseName = "stale";
    extension = "stale";
  };
  const auto helperEmpty = [&] { EXPECT_TRUE(helper.IsEmpty()); };
  const auto piecesEmpty = [&] {
    EXPECT_TRUE(drive.IsEmpty());
    EXPECT_TRUE(directory.IsEmpty());
    EXPECT_TRUE(baseName.IsEmpty());
    EXPECT_TRUE(extension.IsEmpty());
  };
  // The last member is the path expected once the operation has completed; the failed attempts are
  // judged by afterFailure.
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::function<void()> afterFailure;
    std::string after;
  };
  // The lambdas work on the shared objects that reset prepares. For MakePath the stale drive gives
  // "s:", the source text serves as directory and the stale extension gives ".stale".
  const Case cases[] = {
      {"SetText", [&] { helper.SetText(source); }, helperEmpty, "C:\\OTHER\\FILE.INI"},
      {"CopyTextFrom", [&] { helper.CopyTextFrom(source); }, helperEmpty, "C:\\OTHER\\FILE.INI"},
      {"GetModulePath", [&] { helper.GetModulePath(0); }, helperEmpty, "C:\\APP\\PROG.EXE"},
      {"SplitPath",
       [&] {
         helper.SplitPath(drive, directory, baseName, extension);
         // Reached only on the attempt that completes, since a failing allocation leaves the
         // operation by exception before this check.
         EXPECT_EQ(Str(baseName), "TOOL");
       },
       piecesEmpty, tool},
      {"MakePath", [&] { helper.MakePath(drive, source, name, extension); }, helperEmpty,
       "s:C:\\OTHER\\FILE.INI\\README.TXT.stale"},
      // Only MakePath, the last step, empties the path itself.
      {"SetPathPart", [&] { helper.SetPathPart(name, path_part::kFileName); },
       [&] { EXPECT_TRUE(helper.IsEmpty() || Str(helper) == tool); }, "D:\\APPS\\README.TXT"},
      {"IsBareFileName", [&] { EXPECT_EQ(helper.IsBareFileName(), 0); },
       [&] { EXPECT_EQ(Str(helper), tool); }, tool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At least one failure must have been seen, or the row would have tested nothing; the -1 of a
    // sweep that never completes is rejected too.
    EXPECT_GE(FailEachAllocation(reset, c.operation, c.afterFailure), 1);
    EXPECT_EQ(Str(helper), c.after);
  }
}

// A platform call that fails throws, unlike a path that is missing or too long, which answers 0;
// the old path is gone in both cases.
TEST(PathHelperFailures, ModulePathCallFailureEmptiesThePath) {
  TestPlatform platform;
  platform.failCall = "module";
  PathHelper helper;
  helper.SetText("old");
  EXPECT_THROW(helper.GetModulePath(0), CException);
  EXPECT_TRUE(helper.IsEmpty());
}

}  // namespace
