// The search under a window manager's client list against the level-by-level
// walk, on random desktops: window managers frame their clients one to four
// windows deep (openbox directly, icewm and kwin in a container inside the
// frame), beside their own windows, override-redirect pop-ups and clients
// they never reparented. Wherever the client list tells the truth, both
// ways of finding the top-level windows must give the same windows, titles,
// iconic states and pop-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/x11/x11_windows.h"
#include "tests/platform/posix/x11/x11_scripted_server.h"

namespace {

using x11_fake::ScriptedServer;

// Few names, in two cases, so that titles repeat and the top-most window of
// a title has to win.
const char* const kTitles[] = {"NVKeyCtl", "nvkeyctl", "Editor", "NORVELLA", "Terminal"};
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

// A random desktop on the scripted server, and the clients it lists.
class Desktop {
 public:
  Desktop(ScriptedServer& server, unsigned seed) : server_(server), random_(seed) {}

  void Build() {
    const int rootChildren = Pick(1, 12);
    for (int i = 0; i < rootChildren; ++i) {
      switch (Pick(0, 5)) {
        case 0:
        case 1:
        case 2:
          AddFramedClient();
          break;
        case 3:
          AddUnmanaged();
          break;
        case 4:
          AddUnframedClient();
          break;
        default:
          AddUnmanagedWithState();
          break;
      }
    }
    // Some clients are pop-ups of others.
    for (const std::uint32_t client : listed_) {
      if (Pick(0, 3) != 0) continue;
      const std::uint32_t owner = listed_[static_cast<std::size_t>(Pick(0, Last(listed_)))];
      if (owner == client) continue;
      server_.SetProperty(client, "WM_TRANSIENT_FOR", "WINDOW", x11_fake::Items32({owner}), 32);
    }
    // The window manager lists its clients in the order they were managed,
    // which is not the stacking order.
    std::shuffle(listed_.begin(), listed_.end(), random_);
  }

  void ListClients(bool listed) {
    const std::uint32_t clientList = server_.Atom("_NET_CLIENT_LIST");
    if (listed) {
      server_.SetProperty(ScriptedServer::kRoot, "_NET_CLIENT_LIST", "WINDOW",
                          x11_fake::Items32(listed_), 32);
    } else {
      server_.At(ScriptedServer::kRoot).properties.erase(clientList);
    }
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  static int Last(const std::vector<std::uint32_t>& items) {
    return static_cast<int>(items.size()) - 1;
  }

  std::uint32_t Add(std::uint32_t parent, bool mapped) {
    const std::uint32_t id = next_++;
    server_.AddWindow(id, parent).mapped = mapped;
    return id;
  }
  void Title(std::uint32_t window) {
    const std::string title = kTitles[Pick(0, static_cast<int>(std::size(kTitles)) - 1)];
    if (Pick(0, 1) == 0) {
      server_.SetProperty(window, "_NET_WM_NAME", "UTF8_STRING", title);
    } else {
      server_.SetProperty(window, "WM_NAME", "STRING", title);
    }
  }
  void State(std::uint32_t window, std::uint32_t state) {
    server_.SetProperty(window, "WM_STATE", "WM_STATE", x11_fake::Items32({state, 0}), 32);
  }
  // Windows of the frame's own beside the way to the client: title bars,
  // borders, sometimes with windows of their own inside.
  void Decorate(std::uint32_t parent, bool mapped) {
    for (int i = Pick(0, 2); i > 0; --i) {
      const std::uint32_t decoration = Add(parent, mapped);
      if (Pick(0, 2) == 0) Add(decoration, mapped);
    }
  }

  // A frame holding its client one to four windows deep, iconic or not.
  void AddFramedClient() {
    const bool iconic = Pick(0, 3) == 0;
    std::uint32_t holder = Add(ScriptedServer::kRoot, !iconic);
    // Some window managers title their frames too.
    if (Pick(0, 4) == 0) Title(holder);
    for (int depth = Pick(1, 4); depth > 1; --depth) {
      Decorate(holder, !iconic);
      holder = Add(holder, !iconic);
    }
    Decorate(holder, !iconic);
    const std::uint32_t client = Add(holder, !iconic);
    Title(client);
    State(client, iconic ? kIconicState : kNormalState);
    listed_.push_back(client);
  }
  // The window manager's own windows and override-redirect ones: unlisted,
  // without WM_STATE, mapped or withdrawn, maybe holding windows.
  void AddUnmanaged() {
    const bool mapped = Pick(0, 1) == 0;
    const std::uint32_t window = Add(ScriptedServer::kRoot, mapped);
    if (Pick(0, 1) == 0) Title(window);
    Decorate(window, mapped);
  }
  // A client the window manager lists but left on the root, unframed.
  void AddUnframedClient() {
    const std::uint32_t client = Add(ScriptedServer::kRoot, true);
    Title(client);
    State(client, kNormalState);
    listed_.push_back(client);
  }
  // A window with WM_STATE that nobody lists (its window manager has gone).
  void AddUnmanagedWithState() {
    const bool iconic = Pick(0, 1) == 0;
    const std::uint32_t window = Add(ScriptedServer::kRoot, !iconic);
    Title(window);
    State(window, iconic ? kIconicState : kNormalState);
    if (Pick(0, 1) == 0) Add(window, !iconic);
  }

  ScriptedServer& server_;
  std::mt19937 random_;
  std::uint32_t next_ = 0x400001;
  std::vector<std::uint32_t> listed_;
};

// What a second copy learns of each title: the window found, whether it is
// iconic, and its last active pop-up.
struct Found {
  std::uint64_t window = 0;
  bool iconic = false;
  std::uint64_t popup = 0;
  bool operator==(const Found&) const = default;
};

std::vector<Found> Search(ScriptedServer& server) {
  EXPECT_TRUE(server.Start());
  std::vector<Found> found;
  x11::X11Windows windows;
  for (const char* title : kTitles) {
    Found one;
    one.window = windows.Find(title);
    if (one.window != 0) {
      one.iconic = windows.IsIconic(one.window);
      one.popup = windows.LastActivePopup(one.window);
    }
    found.push_back(one);
  }
  EXPECT_EQ(windows.Find("absent"), 0u);
  EXPECT_TRUE(windows.Available());
  server.Stop();
  return found;
}

TEST(X11FramesProperty, TheClientListFindsWhatTheWalkFinds) {
  int found = 0;
  int deepFound = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScriptedServer server;
    Desktop desktop(server, seed);
    desktop.Build();
    desktop.ListClients(false);
    const std::vector<Found> walked = Search(server);
    desktop.ListClients(true);
    const std::vector<Found> listed = Search(server);
    for (std::size_t t = 0; t < walked.size(); ++t) {
      EXPECT_EQ(listed[t].window, walked[t].window) << kTitles[t];
      EXPECT_EQ(listed[t].iconic, walked[t].iconic) << kTitles[t];
      EXPECT_EQ(listed[t].popup, walked[t].popup) << kTitles[t];
      if (walked[t].window == 0) continue;
      ++found;
      // A client two or more windows below the root's child that holds it.
      const std::uint32_t parent = server.At(static_cast<std::uint32_t>(walked[t].window)).parent;
      if (parent != ScriptedServer::kRoot && server.At(parent).parent != ScriptedServer::kRoot) {
        ++deepFound;
      }
    }
    if (HasFailure()) break;
  }
  // The desktops hold what the comparison is about.
  EXPECT_GT(found, 300);
  EXPECT_GT(deepFound, 100);
}

}  // namespace
