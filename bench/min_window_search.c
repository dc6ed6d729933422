/* The floor of the window search benchmark: the fewest round trips in which a
 * C program can look for top-level windows by title with libxcb, then start
 * /bin/true and end, as the program does.
 *
 *   min_window_search TITLE...
 *
 * Round one: the atoms and the root's children. Round two: the window
 * manager's client list on the root. Round three: the titles of every
 * listed client, or with no list, of every child of the root together with
 * its children (a child that holds windows may be a frame), all asked
 * before any answer is read. A title is _NET_WM_NAME, else WM_NAME, compared
 * whole, ASCII letters without case. It prints the number of requests it
 * sent when NVKEYCTL_BENCH_REQUESTS is set. */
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
    const xcb_window_t* windows = NULL;
    int count = 0;
    int listed = 0;
    if (list != NULL && list->format == 32 && xcb_get_property_value_length(list) > 0) {
      windows = xcb_get_property_value(list);
      count = xcb_get_property_value_length(list) / 4;
      listed = 1;
    } else if (tree != NULL) {
      windows = xcb_query_tree_children(tree);
      count = xcb_query_tree_children_length(tree);
    }

    xcb_get_property_cookie_t* netNames = calloc((size_t)count + 1, sizeof *netNames);
    xcb_get_property_cookie_t* names = calloc((size_t)count + 1, sizeof *names);
    xcb_query_tree_cookie_t* trees = calloc((size_t)count + 1, sizeof *trees);
    if (netNames == NULL || names == NULL || trees == NULL) return 1;
    for (int i = 0; i < count; ++i) {
      netNames[i] = xcb_get_property(c, 0, windows[i], netName, utf8, 0, 1 << 20);
      names[i] = xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                  1 << 20);
      requests += 2;
      if (!listed) {
        trees[i] = xcb_query_tree(c, windows[i]);
        ++requests;
      }
    }
    for (int i = 0; i < count; ++i) {
      found |= TitleMatches(c, netNames[i], names[i], argv + 1, argc - 1);
      if (!listed) free(xcb_query_tree_reply(c, trees[i], NULL));
    }
    free(netNames);
    free(names);
    free(trees);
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
