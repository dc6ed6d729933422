#include "settings/profile_accessor.h"

#include <gtest/gtest.h>

#include "memory/exceptions.h"
#include "platform/test/test_platform.h"

namespace {

class Accessor : public ::testing::Test {
 protected:
  Accessor() {
    // The table's keys are lower case while the tests ask in upper case, so each hit also shows
    // that file and section names match regardless of case.
    platform.profiles["c:\\app\\user.ini"]["settings"]["name"] = "value";
    platform.profiles["c:\\app\\user.ini"]["settings"]["empty"] = "";
    platform.profiles["c:\\app\\user.ini"]["settings"]["level"] = "7";
    // The empty file name is the key under which the system profile is kept;
    // TheSystemProfileNeedsNoName reads this entry.
    platform.profiles[""]["windows"]["beep"] = "yes";
    profile.fileName = "C:\\APP\\USER.INI";
  }
  // Keeps the log's order, so tests may index the result; both private and system calls are
  // listed, which lets a test notice the wrong kind.
  std::vector<std::string> ProfileCalls() const {
    return platform.Calls({"profile-string", "profile-int", "profile-write", "system-string",
                           "system-int", "system-write"});
  }
  TestPlatform platform;
  ProfileAccessor profile;
};

TEST_F(Accessor, StartsInPrivateModeWithAnEmptyNameAndA256ByteBuffer) {
  const ProfileAccessor fresh;
  EXPECT_EQ(fresh.useSystemProfile, 0);
  EXPECT_TRUE(fresh.fileName.IsEmpty());
  EXPECT_EQ(fresh.bufferSize, 256);
}

TEST_F(Accessor, ReadsAPrivateFile) {
  Text value("stale");
  EXPECT_EQ(profile.ReadString("SETTINGS", "name", "dflt", value), 1);
  EXPECT_STREQ(value.GetString(), "value");
  EXPECT_EQ(profile.ReadString("SETTINGS", "missing", "dflt", value), 1);
  EXPECT_STREQ(value.GetString(), "dflt");
  // The result tells whether the text ended up non-empty, not whether the entry exists: a missing
  // entry gives 1 with "dflt" and 0 with an empty default.
  EXPECT_EQ(profile.ReadString("SETTINGS", "missing", "", value), 0);
  EXPECT_TRUE(value.IsEmpty());
  // Present but empty counts as not read.
  EXPECT_EQ(profile.ReadString("SETTINGS", "empty", "dflt", value), 0);
  EXPECT_EQ(profile.ReadInt("SETTINGS", "level", 3), 7);
  EXPECT_EQ(profile.ReadInt("SETTINGS", "missing", 3), 3);
  EXPECT_EQ(ProfileCalls().front(), "profile-string SETTINGS|name|dflt|256|C:\\APP\\USER.INI");
}

TEST_F(Accessor, AValueLongerThanTheBufferGivesItsFirst255Bytes) {
  platform.profiles["c:\\app\\user.ini"]["settings"]["long"] = std::string(300, 'x');
  Text value;
  EXPECT_EQ(profile.ReadString("SETTINGS", "long", "", value), 1);
  // One of the 256 bytes goes to the terminator, so 300 characters come back as 255.
  EXPECT_EQ(value.GetLength(), 255);
}

TEST_F(Accessor, WritesAndDeletes) {
  EXPECT_EQ(profile.WriteString("SETTINGS", "new", "1"), 1);
  EXPECT_EQ(profile.ReadInt("SETTINGS", "new", 0), 1);
  EXPECT_EQ(profile.DeleteEntry("SETTINGS", "new"), 1);
  EXPECT_EQ(profile.ReadInt("SETTINGS", "new", 5), 5);
  const auto calls = ProfileCalls();
  EXPECT_EQ(calls[0], "profile-write SETTINGS|new|1|C:\\APP\\USER.INI");
  // Index 1 is the ReadInt between the two writes. A delete is a write whose value is null, which
  // differs from writing an empty string.
  EXPECT_EQ(calls[2], "profile-write SETTINGS|new|<null>|C:\\APP\\USER.INI");
}

TEST_F(Accessor, TheSystemProfileNeedsNoName) {
  profile.useSystemProfile = 1;
  profile.fileName.Empty();
  Text value;
  EXPECT_EQ(profile.ReadString("windows", "beep", "", value), 1);
  EXPECT_STREQ(value.GetString(), "yes");
  EXPECT_EQ(profile.WriteString("windows", "x", "2"), 1);
  EXPECT_EQ(profile.ReadInt("windows", "x", 0), 2);
  EXPECT_EQ(profile.DeleteEntry("windows", "x"), 1);
  for (const std::string& call : ProfileCalls()) EXPECT_EQ(call.rfind("system-", 0), 0U) << call;
}

// Each guard makes every operation answer 0 (ReadInt: 0, not its default)
// without reaching the platform.
struct GuardCase {
  const char* name;
  const char* fileName;
  const char* section;
  const char* entry;
};

class Guard : public Accessor, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Guard, AnswersZeroAndTouchesNothing) {
  const GuardCase& c = GetParam();
  profile.fileName = c.fileName;
  Text value("stale");
  EXPECT_EQ(profile.ReadString(c.section, c.entry, "dflt", value), 0);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(profile.ReadInt(c.section, c.entry, 9), 0);
  EXPECT_EQ(profile.WriteString(c.section, c.entry, "v"), 0);
  EXPECT_EQ(profile.DeleteEntry(c.section, c.entry), 0);
  EXPECT_TRUE(ProfileCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(Guards, Guard,
                         ::testing::Values(GuardCase{"NoFileName", "", "SETTINGS", "name"},
                                           GuardCase{"NoSection", "C:\\A.INI", "", "name"},
                                           GuardCase{"NoEntry", "C:\\A.INI", "SETTINGS", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Accessor, ResetEmptiesTheName) {
  EXPECT_EQ(profile.Initialize(), 1);
  profile.Reset();
  EXPECT_TRUE(profile.fileName.IsEmpty());
}

TEST_F(Accessor, AReadWithoutMemoryEmptiesTheValueAndPassesTheException) {
  Text value("stale");
  // The arguments are built before the failure is armed; converted inside the call, they could use
  // up the failing allocation before ReadString begins.
  const Text section("SETTINGS");
  const Text entry("name");
  const Text none;
  TestPlatform::FailAllocationAt(1);
  EXPECT_THROW(profile.ReadString(section, entry, none, value), CMemoryException);
  EXPECT_TRUE(value.IsEmpty());
}

}  // namespace
