/* The floor of the window search benchmark: the fewest round trips in which a
 * C program can look for top-level windows by title with libxcb, then start
 * /bin/true and end, as the program does.
 *
 *   min_window_search TITLE...
 *
 * Round one: the atoms and the root's children. Round two: the window
 * manager's client list on the root. Round three, under a list: the parent
 * and the titles of every listed client; then, one round a level, the
 * parents of the clients not yet placed in a child of the root's, until
 * each listed client is placed in the child of the root's that holds it
 * (its frame, however deep: icewm and kwin hold a client in a container
 * inside the frame), as a search needs to know the clients' stacking
 * order. Round three with no list: the titles of every child of the
 * root's together with its children (a child that holds windows may be a
 * frame). Every round is asked before any of its answers is read. A title
 * is _NET_WM_NAME, else WM_NAME, compared whole, ASCII letters without
 * case; what is found is the top-most client titled so. It does not look
 * for the windows a window manager does not list, nor at what makes a
 * window count. It prints the number of requests it sent when
 * NVKEYCTL_BENCH_REQUESTS is set. */
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <xcb/xcb.h>

extern char** environ;

static int SameTitle(const char* a, int length, const char* b) {
  if ((int)strlen(b) != length) return 0;
  for (int i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return 0;
  }
  return 1;
}

static xcb_atom_t AtomReply(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, NULL);
  const xcb_atom_t atom = reply != NULL ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return atom;
}

/* True when the title of one window, its _NET_WM_NAME else its WM_NAME,
 * is one of `titles`. */
static int TitleMatches(xcb_connection_t* c, xcb_get_property_cookie_t netName,
                        xcb_get_property_cookie_t name, char** titles, int titleCount) {
  xcb_get_property_reply_t* replies[2] = {xcb_get_property_reply(c, netName, NULL),
                                          xcb_get_property_reply(c, name, NULL)};
  int matches = 0;
  xcb_get_property_reply_t* chosen =
      replies[0] != NULL && replies[0]->format == 8 ? replies[0] : replies[1];
  if (chosen != NULL && chosen->format == 8) {
    const char* text = xcb_get_property_value(chosen);
    const int length = xcb_get_property_value_length(chosen);
    for (int t = 0; t < titleCount && !matches; ++t) matches = SameTitle(text, length, titles[t]);
  }
  free(replies[0]);
  free(replies[1]);
  return matches;
}

/* The most levels a climb from a client towards the root passes, as in the
 * program: a server whose parents never reach the root is not followed. */
enum { kDeepestClimb = 64 };

/* A child of the root's and its place in the stacking order (bottom first). */
struct Child {
  xcb_window_t window;
  int place;
};

static int CompareChildren(const void* a, const void* b) {
  const xcb_window_t x = ((const struct Child*)a)->window;
  const xcb_window_t y = ((const struct Child*)b)->window;
  return x < y ? -1 : x > y;
}

static int PlaceOf(const struct Child* children, int count, xcb_window_t window) {
  const struct Child key = {window, 0};
  const struct Child* found = bsearch(&key, children, (size_t)count, sizeof key, CompareChildren);
  return found != NULL ? found->place : -1;
}

/* Under a client list: the parent and the titles of every listed client,
 * then the parents of the clients not placed yet, a level a round, until
 * each is placed in the child of the root's that holds it. True when a
 * placed client has one of the titles. */
static int SearchListed(xcb_connection_t* c, xcb_window_t root, xcb_atom_t netName, xcb_atom_t utf8,
                        const xcb_query_tree_reply_t* tree, const xcb_window_t* clients, int count,
                        char** titles, int titleCount, unsigned* requests) {
  const int rootCount = tree != NULL ? xcb_query_tree_children_length(tree) : 0;
  const xcb_window_t* rootChildren = tree != NULL ? xcb_query_tree_children(tree) : NULL;
  struct Child* children = calloc((size_t)rootCount + 1, sizeof *children);
  xcb_query_tree_cookie_t* parents = calloc((size_t)count + 1, sizeof *parents);
  xcb_get_property_cookie_t* netNames = calloc((size_t)count + 1, sizeof *netNames);
  xcb_get_property_cookie_t* names = calloc((size_t)count + 1, sizeof *names);
  xcb_window_t* reached = calloc((size_t)count + 1, sizeof *reached);
  int* climbing = calloc((size_t)count + 1, sizeof *climbing);
  int* place = calloc((size_t)count + 1, sizeof *place);
  int* matches = calloc((size_t)count + 1, sizeof *matches);
  if (children == NULL || parents == NULL || netNames == NULL || names == NULL || reached == NULL ||
      climbing == NULL || place == NULL || matches == NULL) {
    exit(1);
  }
  for (int i = 0; i < rootCount; ++i) children[i] = (struct Child){rootChildren[i], i};
  qsort(children, (size_t)rootCount, sizeof *children, CompareChildren);
  for (int i = 0; i < count; ++i) {
    reached[i] = clients[i];
    climbing[i] = i;
    place[i] = -1;
  }
  int climbers = count;
  for (int level = 0; level < kDeepestClimb && climbers > 0; ++level) {
    for (int k = 0; k < climbers; ++k) {
      const int client = climbing[k];
      parents[k] = xcb_query_tree(c, reached[client]);
      ++*requests;
      if (level == 0) {
        netNames[k] = xcb_get_property(c, 0, clients[client], netName, utf8, 0, 1 << 20);
        names[k] = xcb_get_property(c, 0, clients[client], XCB_ATOM_WM_NAME,
                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20);
        *requests += 2;
      }
    }
    int higher = 0;
    for (int k = 0; k < climbers; ++k) {
      const int client = climbing[k];
      xcb_query_tree_reply_t* up = xcb_query_tree_reply(c, parents[k], NULL);
      if (level == 0) {
        matches[client] = TitleMatches(c, netNames[k], names[k], titles, titleCount);
      }
      if (up == NULL) continue; /* gone meanwhile */
      const xcb_window_t parent = up->parent;
      free(up);
      if (parent == root || parent == XCB_NONE) {
        place[client] = PlaceOf(children, rootCount, clients[client]);
      } else if ((place[client] = PlaceOf(children, rootCount, parent)) < 0) {
        reached[client] = parent;
        climbing[higher++] = client;
      }
    }
    climbers = higher;
  }
  int top = -1;
  for (int i = 0; i < count; ++i) {
    if (matches[i] && place[i] > top) top = place[i];
  }
  free(children);
  free(parents);
  free(netNames);
  free(names);
  free(reached);
  free(climbing);
  free(place);
  free(matches);
  return top >= 0;
}

/* With no client list: the titles of every child of the root's together
 * with its children. True when a child has one of the titles. */
static int SearchChildren(xcb_connection_t* c, xcb_atom_t netName, xcb_atom_t utf8,
                          const xcb_query_tree_reply_t* tree, char** titles, int titleCount,
                          unsigned* requests) {
  const int count = tree != NULL ? xcb_query_tree_children_length(tree) : 0;
  const xcb_window_t* windows = tree != NULL ? xcb_query_tree_children(tree) : NULL;
  xcb_get_property_cookie_t* netNames = calloc((size_t)count + 1, sizeof *netNames);
  xcb_get_property_cookie_t* names = calloc((size_t)count + 1, sizeof *names);
  xcb_query_tree_cookie_t* trees = calloc((size_t)count + 1, sizeof *trees);
  if (netNames == NULL || names == NULL || trees == NULL) exit(1);
  for (int i = 0; i < count; ++i) {
    netNames[i] = xcb_get_property(c, 0, windows[i], netName, utf8, 0, 1 << 20);
    names[i] =
        xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20);
    trees[i] = xcb_query_tree(c, windows[i]);
    *requests += 3;
  }
  int found = 0;
  for (int i = 0; i < count; ++i) {
    found |= TitleMatches(c, netNames[i], names[i], titles, titleCount);
    free(xcb_query_tree_reply(c, trees[i], NULL));
  }
  free(netNames);
  free(names);
  free(trees);
  return found;
}

int main(int argc, char** argv) {
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  unsigned requests = 0;
  int found = 0;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_intern_atom_cookie_t netNameAtom = xcb_intern_atom(c, 0, 12, "_NET_WM_NAME");
    const xcb_intern_atom_cookie_t utf8Atom = xcb_intern_atom(c, 0, 11, "UTF8_STRING");
    const xcb_intern_atom_cookie_t listAtom = xcb_intern_atom(c, 0, 16, "_NET_CLIENT_LIST");
    const xcb_query_tree_cookie_t rootTree = xcb_query_tree(c, root);
    requests += 4;
    const xcb_atom_t netName = AtomReply(c, netNameAtom);
    const xcb_atom_t utf8 = AtomReply(c, utf8Atom);
    const xcb_atom_t clientList = AtomReply(c, listAtom);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, rootTree, NULL);

    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1 << 20), NULL);
    ++requests;
    if (list != NULL && list->format == 32 && xcb_get_property_value_length(list) > 0) {
      found = SearchListed(c, root, netName, utf8, tree, xcb_get_property_value(list),
                           xcb_get_property_value_length(list) / 4, argv + 1, argc - 1, &requests);
    } else {
      found = SearchChildren(c, netName, utf8, tree, argv + 1, argc - 1, &requests);
    }
    free(list);
    free(tree);
  }
  xcb_disconnect(c);
  if (getenv("NVKEYCTL_BENCH_REQUESTS") != NULL) printf("requests=%u found=%d\n", requests, found);

  char program[] = "/bin/true";
  char* started[] = {program, 0};
  pid_t child;
  return posix_spawn(&child, program, 0, 0, started, environ) == 0 ? 0 : 1;
}
