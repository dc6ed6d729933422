#include "platform/posix/wayland/wayland_toplevels.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/io/wait_budget.h"
#include "tests/platform/posix/wayland/wayland_fake_compositor.h"

namespace {

using wayland_fake::FakeCompositor;
using wayland_fake::Message;
using wayland_fake::String;
using wayland_fake::Toplevel;
using wayland_fake::Uint;

constexpr std::uint32_t kMinimized = 1;
constexpr std::uint32_t kActivated = 2;
constexpr std::uint32_t kHandle = wayland_fake::kFirstHandle;
// Long enough for the fake's thread to answer on a busy machine; waited out
// only by the tests of a compositor that does not answer.
constexpr int kAnswer = 3000;
constexpr int kShortAnswer = 100;
constexpr int kEndlessAnswer = 3600 * 1000;

TEST(WaylandToplevels, FindsListedToplevelsByTitle) {
  FakeCompositor compositor;
  compositor.toplevels = {
      {"Editor", {kActivated}},
      {"NVKeyCtl", {}},
      {"Unfinished", {}, -1, false},  // no `done` yet: not counted
      {"NVKEYCTL", {}},
  };
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  EXPECT_TRUE(toplevels.Available());
  EXPECT_EQ(toplevels.Find("nvkeyctl"), 2U);
  EXPECT_EQ(toplevels.Find("Editor"), 1U);
  EXPECT_EQ(toplevels.Find("Unfinished"), 0U);
  EXPECT_EQ(toplevels.Find("NVKey"), 0U);
  // Another of the same title, and the titles as listed.
  EXPECT_EQ(toplevels.Find("NVKeyCtl", 2), 4U);
  EXPECT_EQ(toplevels.Find("Editor", 1), 0U);
  EXPECT_EQ(toplevels.Title(4), "NVKEYCTL");
  EXPECT_EQ(toplevels.Title(3), "");  // not counted
}

TEST(WaylandToplevels, ActivatesOnTheSeatAndRestores) {
  FakeCompositor compositor;
  compositor.toplevels = {{"Other", {kActivated}}, {"NVKeyCtl", {kMinimized}}};
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  const wayland::WaylandToplevels::Id found = toplevels.Find("NVKeyCtl");
  ASSERT_NE(found, 0U);
  EXPECT_TRUE(toplevels.IsMinimized(found));
  EXPECT_FALSE(toplevels.IsMinimized(toplevels.Find("Other")));
  EXPECT_TRUE(toplevels.Activate(found));
  toplevels.SetMinimized(found, false);
  toplevels.SetMinimized(found, true);

  const std::vector<wayland_fake::Request> requests = compositor.HandleRequests();
  ASSERT_EQ(requests.size(), 3U);
  // Each request was waited for: the compositor had them all by now.
  EXPECT_EQ(requests[0].object, kHandle + 1);
  EXPECT_EQ(requests[0].opcode, 4);  // activate
  ASSERT_EQ(requests[0].arguments.size(), 4U);
  EXPECT_NE(compositor.SeatId(), 0U);
  EXPECT_EQ(requests[0].Argument(0), compositor.SeatId());
  EXPECT_EQ(requests[1].opcode, 3);  // unset_minimized
  EXPECT_EQ(requests[2].opcode, 2);  // set_minimized
}

TEST(WaylandToplevels, WithoutASeatNothingIsActivated) {
  FakeCompositor compositor;
  compositor.offersSeat = false;
  compositor.toplevels = {{"NVKeyCtl", {}}};
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  EXPECT_FALSE(toplevels.Activate(toplevels.Find("NVKeyCtl")));
  EXPECT_TRUE(compositor.HandleRequests().empty());
}

TEST(WaylandToplevels, LastActivePopupIsTheActivatedChild) {
  struct Row {
    std::vector<Toplevel> toplevels;
    wayland::WaylandToplevels::Id popup;  // of toplevel 1
  };
  const Row rows[] = {
      {{{"NVKeyCtl", {}}, {"Pop-up", {kActivated}, 0}}, 2},
      {{{"NVKeyCtl", {}}, {"Pop-up", {}, 0}}, 1},        // not activated
      {{{"NVKeyCtl", {}}, {"Other", {kActivated}}}, 1},  // no parent
      {{{"NVKeyCtl", {kActivated}}, {"Pop-up", {}, 0}, {"Second", {kActivated}, 0}}, 3},
  };
  for (const Row& row : rows) {
    FakeCompositor compositor;
    compositor.toplevels = row.toplevels;
    wayland::WaylandToplevels toplevels(kAnswer);
    ASSERT_TRUE(toplevels.Start(compositor.Client()));
    EXPECT_EQ(toplevels.LastActivePopup(1), row.popup) << row.toplevels.size();
  }
}

TEST(WaylandToplevels, ClosedToplevelsAreNotFound) {
  FakeCompositor compositor;
  compositor.secondAnswer = [](std::uint32_t manager) {
    return Message(manager, 0, Uint(kHandle)) + Message(kHandle, 0, String("NVKeyCtl")) +
           Message(kHandle, 5) + Message(kHandle, 6) +  // done, closed
           Message(manager, 0, Uint(kHandle + 1)) + Message(kHandle + 1, 0, String("NVKeyCtl")) +
           Message(kHandle + 1, 5);
  };
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  EXPECT_EQ(toplevels.Find("NVKeyCtl"), 2U);
  // The closed handle was let go.
  toplevels.Activate(2);
  bool destroyed = false;
  for (const wayland_fake::Request& request : compositor.HandleRequests()) {
    destroyed = destroyed || (request.object == kHandle && request.opcode == 7);
  }
  EXPECT_TRUE(destroyed);
}

TEST(WaylandToplevels, ACompositorWithoutTheListAddsNoWindow) {
  FakeCompositor compositor;
  compositor.offersManager = false;
  wayland::WaylandToplevels toplevels(kAnswer);
  EXPECT_FALSE(toplevels.Start(compositor.Client()));
  EXPECT_FALSE(toplevels.Available());
  EXPECT_EQ(toplevels.Find("NVKeyCtl"), 0U);
}

TEST(WaylandToplevels, ACompositorThatSendsNonsenseIsNone) {
  struct Row {
    const char* what;
    std::function<std::string(std::uint32_t manager)> events;
  };
  const auto listed = [](std::uint32_t manager) {
    return Message(manager, 0, Uint(kHandle)) + Message(kHandle, 0, String("NVKeyCtl")) +
           Message(kHandle, 5);
  };
  const Row rows[] = {
      {"a message shorter than its header",
       [&](std::uint32_t manager) { return listed(manager) + Uint(kHandle) + Uint(4 << 16); }},
      {"a size that is no multiple of four",
       [&](std::uint32_t manager) {
         return listed(manager) + Uint(kHandle) + Uint(10 << 16) + "ab";
       }},
      {"a title without its NUL",
       [&](std::uint32_t manager) {
         return listed(manager) + Message(kHandle, 0, Uint(4) + std::string("Edit"));
       }},
      {"a title longer than its message",
       [&](std::uint32_t manager) { return listed(manager) + Message(kHandle, 0, Uint(64)); }},
      {"a null title",
       [&](std::uint32_t manager) { return listed(manager) + Message(kHandle, 0, Uint(0)); }},
      {"an event the toplevel does not have",
       [&](std::uint32_t manager) { return listed(manager) + Message(kHandle, 8); }},
      {"a state array of part of a state",
       [&](std::uint32_t manager) {
         return listed(manager) + Message(kHandle, 4, wayland_fake::Bytes("ab"));
       }},
      {"a new toplevel with a client's id",
       [&](std::uint32_t manager) { return listed(manager) + Message(manager, 0, Uint(40)); }},
      {"a toplevel listed twice",
       [&](std::uint32_t manager) { return listed(manager) + Message(manager, 0, Uint(kHandle)); }},
      {"an error of the display",
       [&](std::uint32_t manager) {
         return listed(manager) + Message(1, 0, Uint(manager) + Uint(1) + String("bad"));
       }},
  };
  for (const Row& row : rows) {
    FakeCompositor compositor;
    compositor.secondAnswer = row.events;
    wayland::WaylandToplevels toplevels(kAnswer);
    EXPECT_FALSE(toplevels.Start(compositor.Client())) << row.what;
    EXPECT_EQ(toplevels.Find("NVKeyCtl"), 0U) << row.what;
  }
  // The same list without the nonsense is read.
  FakeCompositor compositor;
  compositor.secondAnswer = listed;
  wayland::WaylandToplevels toplevels(kAnswer);
  EXPECT_TRUE(toplevels.Start(compositor.Client()));
  EXPECT_EQ(toplevels.Find("NVKeyCtl"), 1U);
}

TEST(WaylandToplevels, WhatLibwaylandClientWouldHandOnCounts) {
  const auto global = [](std::uint32_t registry, std::uint32_t name, const char* interface,
                         std::uint32_t version) {
    return Message(registry, 0, Uint(name) + String(interface) + Uint(version));
  };
  struct Row {
    const char* what;
    std::function<void(FakeCompositor&)> set;
    std::string secondTitle;
  };
  const Row rows[] = {
      {"a title with a NUL inside, in another toplevel: the text up to it",
       [](FakeCompositor& compositor) {
         compositor.toplevels = {{"NVKeyCtl", {}}, {std::string("NV\0Ctl", 6), {}}};
       },
       "NV"},
      {"a global of another interface, of version 0",
       [&](FakeCompositor& compositor) {
         compositor.moreGlobals = [&](std::uint32_t registry) {
           return global(registry, 20, "wl_shm", 0);
         };
       },
       "Editor"},
      {"a manager of version 0 before the one that can be bound",
       [&](FakeCompositor& compositor) {
         compositor.moreGlobals = [&](std::uint32_t registry) {
           return global(registry, 21, "zwlr_foreign_toplevel_manager_v1", 0);
         };
       },
       "Editor"},
      {"a hang-up once the list is sent",
       [](FakeCompositor& compositor) { compositor.hangUpAfterList = true; }, "Editor"},
  };
  for (const Row& row : rows) {
    FakeCompositor compositor;
    compositor.toplevels = {{"NVKeyCtl", {}}, {"Editor", {}}};
    row.set(compositor);
    wayland::WaylandToplevels toplevels(kAnswer);
    EXPECT_TRUE(toplevels.Start(compositor.Client())) << row.what;
    EXPECT_TRUE(toplevels.Available()) << row.what;
    EXPECT_EQ(toplevels.Find("NVKeyCtl"), 1U) << row.what;
    EXPECT_EQ(toplevels.Title(2), row.secondTitle) << row.what;
    // The manager bound is the one of the version offered.
    bool boundVersion0 = false;
    for (const wayland_fake::Request& request : compositor.Requests()) {
      boundVersion0 = boundVersion0 ||
                      (request.object != 1 && request.opcode == 0 && request.Argument(0) == 21);
    }
    EXPECT_FALSE(boundVersion0) << row.what;
  }
}

TEST(WaylandToplevels, ACompositorThatHungUpAfterListingIsAskedNothingMore) {
  FakeCompositor compositor;
  compositor.toplevels = {{"NVKeyCtl", {kMinimized}}};
  compositor.hangUpAfterList = true;
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  const wayland::WaylandToplevels::Id found = toplevels.Find("NVKeyCtl");
  ASSERT_EQ(found, 1U);
  EXPECT_TRUE(toplevels.IsMinimized(found));
  const std::size_t asked = compositor.Requests().size();
  EXPECT_FALSE(toplevels.Activate(found));
  toplevels.SetMinimized(found, false);
  EXPECT_EQ(compositor.Requests().size(), asked);
}

TEST(WaylandToplevels, ACompositorThatDoesNotAnswerIsNone) {
  FakeCompositor compositor;
  compositor.silent = true;
  wayland::WaylandToplevels toplevels(kShortAnswer);
  EXPECT_FALSE(toplevels.Start(compositor.Client()));
  EXPECT_EQ(toplevels.Find("NVKeyCtl"), 0U);
}

TEST(WaylandToplevels, TheSearchsBudgetBoundsEveryWait) {
  // A budget far smaller than the answer time, which alone would hold the
  // test past its time-out: the wait ends with the budget, and the
  // compositor is not asked again.
  FakeCompositor compositor;
  compositor.silent = true;
  io::WaitBudget budget(kShortAnswer);
  wayland::WaylandToplevels toplevels(kEndlessAnswer, &budget);
  EXPECT_FALSE(toplevels.Start(compositor.Client()));
  EXPECT_TRUE(budget.Spent());
  EXPECT_FALSE(toplevels.Available());
}

TEST(WaylandToplevels, ACompositorThatGoesAwayIsNone) {
  FakeCompositor compositor;
  compositor.toplevels = {{"NVKeyCtl", {}}};
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  const wayland::WaylandToplevels::Id found = toplevels.Find("NVKeyCtl");
  compositor.Leave();
  EXPECT_FALSE(toplevels.Activate(found));
  EXPECT_FALSE(toplevels.Available());
  EXPECT_EQ(toplevels.Find("NVKeyCtl"), 0U);
}

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (folder != nullptr && readdir(folder) != nullptr) ++count;
  if (folder != nullptr) closedir(folder);
  return count;
}

TEST(WaylandToplevels, DescriptorsPassedAlongAreClosed) {
  FakeCompositor compositor;
  compositor.toplevels = {{"NVKeyCtl", {}}};
  wayland::WaylandToplevels toplevels(kAnswer);
  ASSERT_TRUE(toplevels.Start(compositor.Client()));
  const int before = OpenDescriptors();
  // An event that comes with a descriptor it should not have.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  close(pair[1]);
  compositor.SendWithDescriptor(Message(kHandle, 5), pair[0]);
  close(pair[0]);
  toplevels.Activate(toplevels.Find("NVKeyCtl"));
  EXPECT_TRUE(toplevels.Available());
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
