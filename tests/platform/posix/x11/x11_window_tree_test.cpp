#include "platform/posix/x11/x11_window_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using x11::X11TreeNode;

TEST(NodesToLookInto, AWindowIsLookedIntoWhenNoSiblingHasWmState) {
  // Two frames below the root's children: the first holds a client beside
  // a decoration, the second two decorations; one node may go no deeper.
  std::vector<X11TreeNode> nodes(2);
  nodes[0].id = 1;
  nodes[1].id = 2;
  const auto add = [&](std::size_t parent, bool hasWmState, int depth) {
    nodes.push_back(X11TreeNode{
        static_cast<std::uint32_t>(nodes.size() + 1), depth, hasWmState, parent, {}, 0});
    nodes[parent].children.push_back(nodes.size() - 1);
    return nodes.size() - 1;
  };
  const std::size_t decoration = add(0, false, 3);
  add(0, true, 3);
  const std::size_t left = add(1, false, 3);
  const std::size_t right = add(1, false, 3);
  const std::size_t last = add(1, false, 0);
  const std::vector<std::size_t> added{decoration, decoration + 1, left, right, last};
  EXPECT_EQ(x11::NodesToLookInto(nodes, added), (std::vector<std::size_t>{left, right}));
}

TEST(NodesToLookInto, AWindowOfAMillionChildrenIsLookedAtInOnePass) {
  // Each child once: with each child looking at all its siblings this
  // would be 10^12 steps.
  constexpr std::size_t kChildren = 1000000;
  std::vector<X11TreeNode> nodes(1);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < kChildren; ++i) {
    nodes.push_back(
        X11TreeNode{static_cast<std::uint32_t>(i + 2), 3, i == kChildren - 1, 0, {}, 0});
    nodes[0].children.push_back(nodes.size() - 1);
    added.push_back(nodes.size() - 1);
  }
  EXPECT_TRUE(x11::NodesToLookInto(nodes, added).empty());
  nodes.back().hasWmState = false;
  EXPECT_EQ(x11::NodesToLookInto(nodes, added).size(), kChildren);
}

}  // namespace
