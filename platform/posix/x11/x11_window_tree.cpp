#include "platform/posix/x11/x11_window_tree.h"

namespace x11 {
namespace {

// The client a frame holds: the first child with WM_STATE, else the first
// found below a child, depth first, `depth` levels down at most.
std::uint32_t ClientBelow(const std::vector<X11TreeNode>& nodes, std::size_t frame) {
  const X11TreeNode& node = nodes[frame];
  if (node.depth == 0) return 0;
  for (const std::size_t child : node.children) {
    if (nodes[child].hasWmState) return nodes[child].id;
  }
  for (const std::size_t child : node.children) {
    if (const std::uint32_t found = ClientBelow(nodes, child)) return found;
  }
  return 0;
}

}  // namespace

std::vector<std::size_t> NodesToLookInto(const std::vector<X11TreeNode>& nodes,
                                         const std::vector<std::size_t>& added) {
  // Which parents hold a window with WM_STATE, found in one pass over the
  // added nodes, so that a window of many children costs as many steps.
  std::vector<bool> clientBelow(nodes.size(), false);
  for (const std::size_t index : added) {
    if (nodes[index].hasWmState) clientBelow[nodes[index].parent] = true;
  }
  std::vector<std::size_t> next;
  for (const std::size_t index : added) {
    const X11TreeNode& node = nodes[index];
    if (node.depth != 0 && !clientBelow[node.parent]) next.push_back(index);
  }
  return next;
}

std::vector<X11TopLevel> ClassifyTopLevels(const std::vector<X11TreeNode>& nodes,
                                           std::size_t rootCount) {
  std::vector<X11TopLevel> windows;
  // The root lists its children bottom first; the search wants the top first.
  for (std::size_t i = rootCount; i-- > 0;) {
    const X11TreeNode& child = nodes[i];
    if (child.client != 0) {
      windows.push_back({child.client, X11TopLevel::WindowCheck::asFramedClient, child.id});
    } else if (child.hasWmState) {
      windows.push_back({child.id, X11TopLevel::WindowCheck::always, 0});
    } else if (const std::uint32_t client = ClientBelow(nodes, i)) {
      windows.push_back({client, X11TopLevel::WindowCheck::always, 0});
    } else {
      // No window manager frames it: it counts when it has WM_STATE or is
      // mapped. An unmapped window without WM_STATE is withdrawn, not a
      // window of the desktop: toolkits keep such helper windows (GDK's
      // group leader bears the program's name), and they must not be taken
      // for the program's boxes.
      windows.push_back({child.id,
                         child.stateAsked ? X11TopLevel::WindowCheck::whenMapped
                                          : X11TopLevel::WindowCheck::withStateOrMapped,
                         0});
    }
  }
  return windows;
}

}  // namespace x11
