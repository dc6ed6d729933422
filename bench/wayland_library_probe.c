/* The least that reading the compositor's list through the Wayland client
 * library would cost: the library loaded at run time, a connection to
 * $WAYLAND_DISPLAY and two round trips (the list needs two: the globals,
 * then the binds; the interfaces the library would need described to it,
 * and the events read, are not counted here).
 *
 *   wayland_library_probe [none]
 *
 * With "none" it ends at once: the probe's own start, to take away.
 */
#include <dlfcn.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "none") == 0) return 0;
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 1;
  typedef void* (*Connect)(const char*);
  typedef int (*RoundTrip)(void*);
  typedef void (*Disconnect)(void*);
  Connect connect;
  RoundTrip roundTrip;
  Disconnect disconnect;
  *(void**)&connect = dlsym(library, "wl_display_connect");
  *(void**)&roundTrip = dlsym(library, "wl_display_roundtrip");
  *(void**)&disconnect = dlsym(library, "wl_display_disconnect");
  if (connect == NULL || roundTrip == NULL || disconnect == NULL) return 1;
  void* display = connect(NULL);
  if (display == NULL) return 1;
  const int answered = roundTrip(display) >= 0 && roundTrip(display) >= 0;
  disconnect(display);
  return answered ? 0 : 1;
}
