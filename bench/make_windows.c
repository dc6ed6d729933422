/* Puts a desktop's worth of top-level windows on an X display, for the window
 * search benchmarks, and holds them until it is ended.
 *
 *   make_windows COUNT [--framed]
 *
 * Each window is mapped and titled as toolkits title theirs (_NET_WM_NAME in
 * UTF-8 and WM_NAME). "ready" is written on standard output once every window
 * is mapped, and with --framed, once a window manager has framed each. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
  const xcb_atom_t atom = reply != NULL ? reply->atom : XCB_NONE;
  free(reply);
  return atom;
}

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 0;
  const int framed = argc > 2 && strcmp(argv[2], "--framed") == 0;
  if (count < 1) {
    fprintf(stderr, "usage: make_windows COUNT [--framed]\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "make_windows: no display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8String = Atom(connection, "UTF8_STRING");
  xcb_window_t* windows = calloc((size_t)count, sizeof *windows);
  char* reparented = calloc((size_t)count, 1);
  if (windows == NULL || reparented == NULL) return 1;
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  for (int i = 0; i < count; ++i) {
    windows[i] = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, windows[i], screen->root,
                      (int16_t)(i % 40 * 20), (int16_t)(i / 40 * 20), 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    char title[64];
    snprintf(title, sizeof title, "Bench window %d", i + 1);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windows[i], netWmName, utf8String, 8,
                        (uint32_t)strlen(title), title);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windows[i], XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, (uint32_t)strlen(title), title);
    xcb_map_window(connection, windows[i]);
  }
  xcb_flush(connection);
  /* Mapped (and framed): counted from the windows' own structure events. */
  int waiting = count;
  while (waiting > 0) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection);
    if (event == NULL) return 1;
    const int type = event->response_type & 0x7F;
    if (type == XCB_REPARENT_NOTIFY) {
      const xcb_reparent_notify_event_t* reparent = (const xcb_reparent_notify_event_t*)event;
      for (int i = 0; i < count; ++i) {
        if (windows[i] == reparent->window) reparented[i] = reparent->parent != screen->root;
      }
    } else if (type == XCB_MAP_NOTIFY) {
      const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
      for (int i = 0; i < count; ++i) {
        if (windows[i] == map->window && (!framed || reparented[i])) --waiting;
      }
    }
    free(event);
  }
  printf("ready\n");
  fflush(stdout);
  /* Held until ended. */
  for (xcb_generic_event_t* event; (event = xcb_wait_for_event(connection)) != NULL;) free(event);
  return 0;
}
