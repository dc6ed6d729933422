#!/usr/bin/env python3
"""Puts a desktop's worth of top-level windows on an X display, for the window
search benchmarks, and holds them until it is ended.

    make_windows.py COUNT [--framed] [--wm-name-only]

Each window is mapped and titled as toolkits title theirs (_NET_WM_NAME in
UTF-8 and WM_NAME), or with --wm-name-only, in WM_NAME alone, as older
programs do. "ready" is written on standard output once every window
is mapped, and with --framed, once a window manager has framed each. libX11
through ctypes: no header is needed."""
import ctypes
import ctypes.util
import sys

MAP_NOTIFY = 19
REPARENT_NOTIFY = 21
STRUCTURE_NOTIFY_MASK = 1 << 17


def main():
    count = int(sys.argv[1])
    framed = "--framed" in sys.argv[2:]
    net_name = "--wm-name-only" not in sys.argv[2:]
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                  ctypes.c_int]
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("make_windows: no display")
    root = x.XDefaultRootWindow(display)
    net_wm_name = x.XInternAtom(display, b"_NET_WM_NAME", 0)
    utf8_string = x.XInternAtom(display, b"UTF8_STRING", 0)
    windows = {}
    for i in range(count):
        window = x.XCreateSimpleWindow(display, root, i % 40 * 20, i // 40 * 20, 200, 100, 0,
                                       0, 0xFFFFFF)
        title = b"Bench window %d" % (i + 1)
        x.XStoreName(display, window, title)
        if net_name:
            x.XChangeProperty(display, window, net_wm_name, utf8_string, 8, 0, title,
                              len(title))
        x.XSelectInput(display, window, STRUCTURE_NOTIFY_MASK)
        x.XMapWindow(display, window)
        windows[window] = False  # reparented
    x.XFlush(display)
    # XEvent: type at 0; the window of a map or reparent event at 40, the
    # new parent of a reparent event at 48.
    event = (ctypes.c_ulong * 24)()
    waiting = count
    if count == 0:
        x.XSync(display, 0)
    while waiting > 0:
        x.XNextEvent(display, event)
        kind = ctypes.c_int.from_buffer(event, 0).value
        window = event[5]
        if kind == REPARENT_NOTIFY and window in windows:
            windows[window] = event[6] != root
        elif kind == MAP_NOTIFY and window in windows and (windows[window] or not framed):
            waiting -= 1
    print("ready", flush=True)
    while True:
        x.XNextEvent(display, event)


if __name__ == "__main__":
    main()
