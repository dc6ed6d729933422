#include "platform/posix/wayland/wayland_wire.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/posix/wayland/wayland_fake_compositor.h"

namespace {

using wayland::ArgumentReader;
using wayland::Framing;
using wayland::Message;
using wayland::MessageWriter;
using wayland::NextMessage;

TEST(WaylandWire, RequestsAreWrittenAsTheProtocolFramesThem) {
  std::string out;
  MessageWriter(out, 2, 0).Uint(7).String("wl_seat").Uint(1).Uint(5).End();
  EXPECT_EQ(out, wayland_fake::Message(2, 0,
                                       wayland_fake::Uint(7) + wayland_fake::String("wl_seat") +
                                           wayland_fake::Uint(1) + wayland_fake::Uint(5)));
}

TEST(WaylandWire, MessagesAreSplitWhereTheirSizesSay) {
  const std::string two =
      wayland_fake::Message(3, 5, wayland_fake::String("NVKeyCtl")) + wayland_fake::Message(4, 1);
  Message message;
  std::size_t size = 0;
  ASSERT_EQ(NextMessage(two, &message, &size), Framing::whole);
  EXPECT_EQ(message.object, 3U);
  EXPECT_EQ(message.opcode, 5);
  ArgumentReader in(message.arguments);
  std::string_view title;
  ASSERT_TRUE(in.String(&title));
  EXPECT_EQ(title, "NVKeyCtl");
  std::uint32_t more = 0;
  EXPECT_FALSE(in.Uint(&more));
  EXPECT_FALSE(in.Ok());

  ASSERT_EQ(NextMessage(std::string_view(two).substr(size), &message, &size), Framing::whole);
  EXPECT_EQ(message.object, 4U);
  EXPECT_EQ(size, 8U);
  for (std::size_t cut = 0; cut < two.size(); cut += 4) {
    // Any part of the first message short of its end asks for more.
    if (cut < two.size() - 8) {
      EXPECT_EQ(NextMessage(std::string_view(two).substr(0, cut), &message, &size),
                Framing::incomplete)
          << cut;
    }
  }
}

}  // namespace
