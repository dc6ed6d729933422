// The window tree as the search walks it, and the top-level windows read
// from it: pure bookkeeping over what the server answered, no requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace x11 {

// A top-level window, and the check that makes it count as a window,
// made only when its title is the one wanted: a client that a frame holds,
// that it has WM_STATE and its frame none; a window that no window manager
// frames, that it has WM_STATE or is mapped.
struct X11TopLevel {
  enum class WindowCheck { always, asFramedClient, whenMapped, withStateOrMapped };
  std::uint32_t id = 0;
  WindowCheck check = WindowCheck::always;
  std::uint32_t frame = 0;  // of a framed client
};

// One node of the window tree as far as the search walks it. The first
// nodes are the root's children, in the root's order (bottom first).
struct X11TreeNode {
  std::uint32_t id = 0;
  int depth = 0;  // how many levels further a frame is looked into
  bool hasWmState = false;
  std::size_t parent = 0;
  std::vector<std::size_t> children;
  std::uint32_t client = 0;  // of a child of the root's: the listed client it frames
  // Of a child of the root's: whether its WM_STATE was asked (it holds
  // windows and frames no listed client).
  bool stateAsked = false;
};

// Of the nodes just added below their parents (all of each parent's
// children), those to look into next: a window is looked into when it may
// be looked deeper and none of its siblings has WM_STATE.
std::vector<std::size_t> NodesToLookInto(const std::vector<X11TreeNode>& nodes,
                                         const std::vector<std::size_t>& added);

// The top-level windows, top first, of the first `rootCount` nodes.
std::vector<X11TopLevel> ClassifyTopLevels(const std::vector<X11TreeNode>& nodes,
                                           std::size_t rootCount);

}  // namespace x11
