#include "platform/posix/x11/x11_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/posix/x11/x11_fake_server.h"

namespace {

using x11::X11SetupReply;

TEST(X11Setup, TheRequestCarriesTheCookiePadded) {
  const x11::X11Cookie cookie{"MIT-MAGIC-COOKIE-1", std::string(16, '\xAB')};
  const std::string request = x11::X11SetupRequest(&cookie);
  ASSERT_EQ(request.size(), 12u + 20u + 16u);
  EXPECT_EQ(request.substr(0, 12), std::string("l\0\x0B\0\0\0\x12\0\x10\0\0\0", 12));
  EXPECT_EQ(request.substr(12, 18), "MIT-MAGIC-COOKIE-1");
  EXPECT_EQ(request.substr(30, 2), std::string(2, '\0'));
  EXPECT_EQ(request.substr(32), cookie.data);
  EXPECT_EQ(x11::X11SetupRequest(nullptr), std::string("l\0\x0B\0\0\0\0\0\0\0\0\0", 12));
}

TEST(X11Setup, AnAcceptedReplyGivesEveryScreensRoot) {
  const std::string reply = x11_fake::SetupReply({0x2A1, 0x3B2, 0x4C3}, 3);
  x11::X11Setup setup;
  std::size_t size = 0;
  ASSERT_EQ(x11::ParseX11SetupReply(reply + "next", &setup, &size), X11SetupReply::accepted);
  EXPECT_EQ(size, reply.size());
  EXPECT_EQ(setup.roots, (std::vector<std::uint32_t>{0x2A1, 0x3B2, 0x4C3}));
}

TEST(X11Setup, AReplyInPartsIsIncompleteUntilWhole) {
  const std::string reply = x11_fake::SetupReply({0x2A1});
  for (std::size_t cut = 0; cut < reply.size(); ++cut) {
    x11::X11Setup setup;
    std::size_t size = 0;
    EXPECT_EQ(x11::ParseX11SetupReply(reply.substr(0, cut), &setup, &size),
              X11SetupReply::incomplete)
        << cut;
    if (cut >= 8) {
      EXPECT_EQ(size, reply.size()) << cut;
    }
  }
}

TEST(X11Setup, ARefusalOrAReplyThatDoesNotHoldItsScreensIsNoDisplay) {
  x11::X11Setup setup;
  std::size_t size = 0;
  EXPECT_EQ(x11::ParseX11SetupReply(x11_fake::RefusedSetup("No protocol specified"), &setup, &size),
            X11SetupReply::refused);
  std::string authenticate = x11_fake::RefusedSetup("more");
  authenticate[0] = 2;
  EXPECT_EQ(x11::ParseX11SetupReply(authenticate, &setup, &size), X11SetupReply::refused);
  // Two screens announced, the length of one given.
  std::string overrun = x11_fake::SetupReply({0x2A1});
  overrun[8 + 20] = 2;
  EXPECT_EQ(x11::ParseX11SetupReply(overrun, &setup, &size), X11SetupReply::malformed);
  // A visual count past the end.
  std::string visuals = x11_fake::SetupReply({0x2A1}, 1);
  visuals[visuals.size() - 24 - 6] = 9;
  EXPECT_EQ(x11::ParseX11SetupReply(visuals, &setup, &size), X11SetupReply::malformed);
}

}  // namespace
