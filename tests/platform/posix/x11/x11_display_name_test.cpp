#include "platform/posix/x11/x11_display_name.h"

#include <gtest/gtest.h>

namespace {

TEST(X11DisplayName, ProtocolHostNumberAndScreen) {
  struct Row {
    const char* name;
    bool parses;
    bool local;
    const char* host;
    int number;
    int screen;
  };
  const Row rows[] = {
      {":0", true, true, "", 0, 0},
      {":12.1", true, true, "", 12, 1},
      {"unix:3", true, true, "", 3, 0},
      {"unix/:4.0", true, true, "", 4, 0},
      {"local/:5", true, true, "", 5, 0},
      {"localhost:10.2", true, false, "localhost", 10, 2},
      {"tcp/:7", true, false, "localhost", 7, 0},
      {"inet6/::1:8", true, false, "::1", 8, 0},
      {"inet/192.0.2.5:1", true, false, "192.0.2.5", 1, 0},
      {":59535", true, true, "", 59535, 0},
      {":59536", false, false, "", 0, 0},  // past the last TCP port
      {"", false, false, "", 0, 0},
      {":", false, false, "", 0, 0},
      {":x", false, false, "", 0, 0},
      {":0.x", false, false, "", 0, 0},
      {"host::0", false, false, "", 0, 0},  // DECnet
      {"/tmp/launch/org.x:0", false, false, "", 0, 0},
      {"udp/host:0", false, false, "", 0, 0},
      {"host", false, false, "", 0, 0},
  };
  for (const Row& row : rows) {
    const auto parsed = x11::ParseX11DisplayName(row.name);
    ASSERT_EQ(parsed.has_value(), row.parses) << row.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->local, row.local) << row.name;
    EXPECT_EQ(parsed->host, row.host) << row.name;
    EXPECT_EQ(parsed->number, row.number) << row.name;
    EXPECT_EQ(parsed->screen, row.screen) << row.name;
  }
}

}  // namespace
