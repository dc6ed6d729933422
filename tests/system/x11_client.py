"""A small X11 client over libX11 (ctypes), for the tests that need windows
of their own on the test display and a look at the stacking order."""

import ctypes
import ctypes.util

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

IS_UNMAPPED = 0
ICONIC_STATE = 3
PROP_MODE_REPLACE = 0


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window),
        ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


def _library():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = Window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = Window
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_ulong]
    x.XInternAtom.restype = Atom
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long,
                                     ctypes.c_long, ctypes.c_int, Atom,
                                     ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XStoreName.argtypes = [ctypes.c_void_p, Window, ctypes.c_char_p]
    x.XSetTransientForHint.argtypes = [ctypes.c_void_p, Window, Window]
    x.XMapWindow.argtypes = [ctypes.c_void_p, Window]
    x.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                             ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window,
                                       ctypes.POINTER(XWindowAttributes)]
    x.XIconifyWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int]
    x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int,
                                        ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
    return x


class Display:
    def __init__(self, name):
        self.x = _library()
        self.display = self.x.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + name)
        self.root = self.x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def atom(self, name):
        return self.x.XInternAtom(self.display, name.encode(), 0)

    def sync(self):
        self.x.XSync(self.display, 0)

    def create(self, title=None, utf8_title=None, compound_title=None, size=(300, 200),
               mapped=True):
        window = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, size[0], size[1],
                                            0, 0, 0x808080)
        if title is not None:
            self.x.XStoreName(self.display, window, title.encode("latin-1"))
        if compound_title is not None:
            self.x.XChangeProperty(self.display, window, self.atom("WM_NAME"),
                                   self.atom("COMPOUND_TEXT"), 8, PROP_MODE_REPLACE,
                                   compound_title, len(compound_title))
        if utf8_title is not None:
            data = utf8_title.encode()
            self.x.XChangeProperty(self.display, window, self.atom("_NET_WM_NAME"),
                                   self.atom("UTF8_STRING"), 8, PROP_MODE_REPLACE,
                                   data, len(data))
        if mapped:
            self.x.XMapWindow(self.display, window)
        self.sync()
        return window

    def set_iconic(self, window):
        """Marks a window iconic as a window manager would."""
        state = (ctypes.c_long * 2)(ICONIC_STATE, 0)
        wm_state = self.atom("WM_STATE")
        self.x.XChangeProperty(self.display, window, wm_state, wm_state, 32,
                               PROP_MODE_REPLACE, state, 2)
        self.sync()

    def set_transient_for(self, window, owner):
        self.x.XSetTransientForHint(self.display, window, owner)
        self.sync()

    def raise_window(self, window):
        self.x.XRaiseWindow(self.display, window)
        self.sync()

    def destroy(self, window):
        self.x.XDestroyWindow(self.display, window)
        self.sync()

    def iconify(self, window):
        """Asks the window manager to minimise the window."""
        self.x.XIconifyWindow(self.display, window, 0)
        self.sync()

    def _tree(self, window):
        """The parent of a window and its children, bottom first."""
        root = Window()
        parent = Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count))
        result = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return parent.value, result

    def parent(self, window):
        return self._tree(window)[0]

    def frame(self, window):
        """The child of the root window that holds `window` (itself without a
        window manager)."""
        while True:
            parent = self.parent(window)
            if parent in (0, self.root):
                return window
            window = parent

    def _longs(self, window, name, type_name):
        actual = Atom()
        format_ = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        self.x.XGetWindowProperty(self.display, window, self.atom(name), 0, 64, 0,
                                  self.atom(type_name), ctypes.byref(actual),
                                  ctypes.byref(format_), ctypes.byref(items),
                                  ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return []
        values = list((ctypes.c_long * items.value).from_address(data.value))
        self.x.XFree(data)
        return values

    def active_window(self):
        values = self._longs(self.root, "_NET_ACTIVE_WINDOW", "WINDOW")
        return values[0] if values else None

    def window_manager_runs(self):
        return bool(self._longs(self.root, "_NET_SUPPORTING_WM_CHECK", "WINDOW"))

    def wm_state(self, window):
        values = self._longs(window, "WM_STATE", "WM_STATE")
        return values[0] if values else None

    def children(self, window):
        """The children of a window, bottom first."""
        return self._tree(window)[1]

    def stacking(self):
        """The children of the root window, bottom first."""
        return self.children(self.root)

    def is_mapped(self, window):
        attributes = XWindowAttributes()
        self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
        return attributes.map_state != IS_UNMAPPED

    def geometry(self, window):
        """(x, y, width, height) of a window, its place on the root window."""
        attributes = XWindowAttributes()
        self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
        x = ctypes.c_int()
        y = ctypes.c_int()
        child = Window()
        self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value, attributes.width, attributes.height

    def utf8_title(self, window):
        actual = Atom()
        format_ = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        self.x.XGetWindowProperty(self.display, window, self.atom("_NET_WM_NAME"), 0, 1024, 0,
                                  self.atom("UTF8_STRING"), ctypes.byref(actual),
                                  ctypes.byref(format_), ctypes.byref(items),
                                  ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return None
        title = ctypes.string_at(data.value, items.value).decode("utf-8", "replace")
        self.x.XFree(data)
        return title

    def find_mapped(self, utf8_title):
        """A mapped window with that title, at any depth (a window manager
        puts the client windows into frames of its own)."""
        pending = list(reversed(self.stacking()))
        while pending:
            window = pending.pop(0)
            if self.utf8_title(window) == utf8_title and self.is_mapped(window):
                return window
            pending.extend(reversed(self.children(window)))
        return None
