// The top-level windows of the display: the root's children, the clients a
// window manager lists and the frames that hold them, or, where no window
// manager lists its clients, the root's children looked into level by level
// for the clients they frame; and what each found window is.
#include <algorithm>
#include <utility>

#include "platform/posix/x11/x11_windows.h"

namespace x11 {
namespace {

constexpr int kFrameSearchDepth = 4;
constexpr std::uint32_t kWholeProperty = 1U << 20;  // in 32-bit units

}  // namespace

bool X11Windows::RootChildren(x11::Tree* rootTree, bool* clientListed) {
  const std::uint32_t root = connection_.Root();
  // The root's children, and whether a window manager lists its clients.
  const TreeCookie rootAsked = AskTree(root);
  const Cookie<x11::ListPropertiesReply> propertiesAsked =
      connection_.Ask<x11::ListPropertiesReply>(
          [&](std::string& out) { x11::ListProperties(out, root); });
  if (!searchAtoms_) {
    searchAtoms_ = true;  // their requests go out with the root's
    ReadAtoms(kSearchAtoms, AskAtoms(kSearchAtoms, std::size(kSearchAtoms)));
  }
  const bool rootAnswered = TreeAnswer(rootAsked, rootTree);
  const std::optional<x11::ListPropertiesReply> properties = connection_.Await(propertiesAsked);
  const std::vector<std::uint32_t> onRoot =
      properties ? x11::ReadPropertyList(*properties) : std::vector<std::uint32_t>{};
  *clientListed = std::find(onRoot.begin(), onRoot.end(), atoms_.clientList) != onRoot.end();
  return rootAnswered && !rootTree->children.empty();
}

X11Windows::Framing X11Windows::FramedClients(const std::vector<std::uint32_t>& rootChildren,
                                              bool askNames) {
  // A listed client is the window that the child of the root's holding it
  // frames (the first listed, if it holds more): the window manager manages
  // it, so it is the top-level window. The frame may hold it through
  // windows of its own (icewm's and kwin's containers): the parents of the
  // clients not placed yet are climbed one level a round trip, all asked
  // together, as far as a climb ever goes. Whether a client has WM_STATE,
  // and its frame none, is asked only if its title is wanted. The titles of
  // the listed clients are asked with their parents.
  Framing framing;
  const x11::Property clientList = PropertyAnswer(
      AskProperty(connection_.Root(), atoms_.clientList, x11::kAtomWindow, kWholeProperty));
  std::vector<std::uint32_t> clients;
  for (std::size_t i = 0; clientList.type == x11::kAtomWindow && i < clientList.items; ++i) {
    clients.push_back(clientList.Item32(i));
  }
  std::vector<std::pair<std::uint32_t, std::size_t>> rootChild;  // a child, its place
  for (std::size_t i = 0; i < rootChildren.size(); ++i) rootChild.emplace_back(rootChildren[i], i);
  std::sort(rootChild.begin(), rootChild.end());
  const auto placeOf = [&](std::uint32_t window) -> const std::size_t* {
    const auto found = std::lower_bound(rootChild.begin(), rootChild.end(),
                                        std::pair<std::uint32_t, std::size_t>(window, 0));
    return found != rootChild.end() && found->first == window ? &found->second : nullptr;
  };

  // The first listed client each child of the root's holds, by its place
  // in the list.
  constexpr std::size_t kNoClient = static_cast<std::size_t>(-1);
  std::vector<std::size_t> firstListed(rootChildren.size(), kNoClient);
  struct Climb {
    std::size_t client;     // its place in the list
    std::uint32_t reached;  // the window whose parent is asked next
  };
  std::vector<Climb> climbing;
  for (std::size_t c = 0; c < clients.size(); ++c) climbing.push_back({c, clients[c]});
  for (int level = 0; level < kDeepestClimb && !climbing.empty(); ++level) {
    std::vector<TreeCookie> parentsAsked;
    for (const Climb& climb : climbing) {
      parentsAsked.push_back(AskTree(climb.reached));
      if (level == 0 && askNames) {
        framing.names.push_back({climb.reached, AskNetName(climb.reached)});
      }
    }
    std::vector<Climb> higher;
    for (std::size_t i = 0; i < climbing.size(); ++i) {
      x11::Tree tree;
      // A client that went away, or that is a child of the root's itself
      // (no frame holds it), is no frame's.
      if (!TreeAnswer(parentsAsked[i], &tree)) continue;
      if (tree.parent == x11::kNone || tree.parent == connection_.Root()) continue;
      if (const std::size_t* place = placeOf(tree.parent)) {
        firstListed[*place] = std::min(firstListed[*place], climbing[i].client);
      } else {
        higher.push_back({climbing[i].client, tree.parent});
      }
    }
    climbing = std::move(higher);
  }
  framing.framed.assign(rootChildren.size(), 0);
  for (std::size_t i = 0; i < rootChildren.size(); ++i) {
    if (firstListed[i] != kNoClient) framing.framed[i] = clients[firstListed[i]];
  }
  return framing;
}

X11Windows::Walk X11Windows::WalkFrames(const std::vector<std::uint32_t>& rootChildren,
                                        bool askNames) {
  const std::size_t rootCount = rootChildren.size();
  // The children of every child of the root's, and its title: it is the
  // top-level window itself unless a window with WM_STATE is found below
  // it.
  Walk walk;
  std::vector<TreeCookie> treesAsked(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) {
    treesAsked[i] = AskTree(rootChildren[i]);
    if (askNames) walk.names.push_back({rootChildren[i], AskNetName(rootChildren[i])});
  }
  std::vector<x11::Tree> trees(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) TreeAnswer(treesAsked[i], &trees[i]);

  // WM_STATE of any child of the root's that holds windows: without it, it
  // is looked into. A child that holds none is itself the top-level window,
  // whose WM_STATE is asked only if its title is wanted.
  std::vector<X11TreeNode>& nodes = walk.nodes;
  for (std::size_t i = 0; i < rootCount; ++i) {
    nodes.push_back(X11TreeNode{rootChildren[i], kFrameSearchDepth, false, 0, {}, 0});
  }
  std::vector<PropertyCookie> statesAsked(rootCount);
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (trees[i].children.empty()) continue;
    statesAsked[i] = AskProperty(nodes[i].id, atoms_.wmState, atoms_.wmState, 0);
  }
  std::vector<std::size_t> level;
  for (std::size_t i = 0; i < rootCount; ++i) {
    if (!statesAsked[i].Asked()) continue;
    nodes[i].stateAsked = true;
    nodes[i].hasWmState = PropertyAnswer(statesAsked[i]).present;
    if (!nodes[i].hasWmState) level.push_back(i);
  }

  // They are looked into one level a round trip: the children of every
  // window of the level (known already for the root's children), then
  // their WM_STATE, each asked all together before any answer is read.
  bool childrenKnown = true;
  while (!level.empty()) {
    std::vector<x11::Tree> levelTrees(level.size());
    if (childrenKnown) {
      for (std::size_t i = 0; i < level.size(); ++i) levelTrees[i] = std::move(trees[level[i]]);
    } else {
      std::vector<TreeCookie> asked;
      for (const std::size_t index : level) asked.push_back(AskTree(nodes[index].id));
      for (std::size_t i = 0; i < level.size(); ++i) TreeAnswer(asked[i], &levelTrees[i]);
    }
    childrenKnown = false;
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const int depth = nodes[level[i]].depth - 1;
      for (const std::uint32_t child : levelTrees[i].children) {
        nodes.push_back(X11TreeNode{child, depth, false, level[i], {}, 0});
        nodes[level[i]].children.push_back(nodes.size() - 1);
        next.push_back(nodes.size() - 1);
      }
    }
    std::vector<PropertyCookie> childStates;
    for (const std::size_t index : next) {
      childStates.push_back(AskProperty(nodes[index].id, atoms_.wmState, atoms_.wmState, 0));
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
      nodes[next[i]].hasWmState = PropertyAnswer(childStates[i]).present;
    }
    level = NodesToLookInto(nodes, next);
  }
  return walk;
}

X11Windows::Search X11Windows::TopLevelWindows(bool askNames) {
  x11::Tree rootTree;
  bool clientListed = false;
  if (!RootChildren(&rootTree, &clientListed)) return {};
  const std::size_t rootCount = rootTree.children.size();
  if (!clientListed) {
    Walk walk = WalkFrames(rootTree.children, askNames);
    return WithNamesAsked(walk.nodes, rootCount, std::move(walk.names));
  }
  // A window manager that lists its clients lists every window it frames:
  // a child of the root's that frames no listed client (the window
  // manager's own, a window it does not manage) is itself the top-level
  // window, whatever it holds, and is not looked into. Its title is asked
  // with the titles.
  Framing framing = FramedClients(rootTree.children, askNames);
  std::vector<X11TreeNode> nodes;
  for (std::size_t i = 0; i < rootCount; ++i) {
    nodes.push_back(X11TreeNode{rootTree.children[i], 0, false, 0, {}, framing.framed[i]});
  }
  return WithNamesAsked(nodes, rootCount, std::move(framing.names));
}

X11Windows::Search X11Windows::WithNamesAsked(const std::vector<X11TreeNode>& nodes,
                                              std::size_t rootCount, std::vector<NameAsked> names) {
  std::sort(names.begin(), names.end(),
            [](const NameAsked& a, const NameAsked& b) { return a.window < b.window; });
  const std::vector<TopLevel> windows = ClassifyTopLevels(nodes, rootCount);
  Search search;
  search.windows.reserve(windows.size());
  for (const TopLevel& window : windows) {
    SearchedWindow& searched = search.windows.emplace_back();
    searched.window = window;
    const auto found =
        std::lower_bound(names.begin(), names.end(), window.id,
                         [](const NameAsked& a, std::uint32_t id) { return a.window < id; });
    if (found != names.end() && found->window == window.id) {
      searched.netName = std::exchange(found->netName, PropertyCookie{});
    }
  }
  for (const NameAsked& left : names) {
    if (left.netName.Asked()) search.strayNames.push_back(left.netName);
  }
  return search;
}

}  // namespace x11
