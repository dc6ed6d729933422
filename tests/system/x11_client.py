"""A small X11 client over libX11 (ctypes), for the tests that need windows
of their own on the test display and a look at the stacking order."""

import ctypes
import ctypes.util

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

IS_UNMAPPED = 0
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0
ICONIC_STATE = 3
PROP_MODE_REPLACE = 0
CW_OVERRIDE_REDIRECT = 1 << 9
CLIENT_MESSAGE = 33
PROP_MODE_APPEND = 2
PROPERTY_CHANGE_MASK = 1 << 22
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
# _NET_ACTIVE_WINDOW's source: a pager, a tool acting for the user.
ACTIVATION_FROM_PAGER = 2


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


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
        ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("cursor", ctypes.c_ulong),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
        # The rest of the XEvent union.
        ("pad", ctypes.c_long * 12),
    ]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", Window), ("atom", Atom),
        ("time", ctypes.c_ulong), ("state", ctypes.c_int),
        # The rest of the XEvent union.
        ("pad", ctypes.c_long * 18),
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
    x.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.c_ulong,
                                          ctypes.POINTER(XSetWindowAttributes)]
    x.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
    x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
    x.XWindowEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_long, ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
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
    x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
    x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                  ctypes.c_ulong]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window),
                                 ctypes.POINTER(ctypes.c_int)]
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x.XGetAtomName.restype = ctypes.c_void_p
    x.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
    return x


XKB_USE_CORE_KEYBOARD = 0x100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << XKB_BELL_NOTIFY


class XkbAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int),
                ("device", ctypes.c_uint), ("pad", ctypes.c_long * 24)]


class BellWatch:
    """Counts the rings of the display's bell, whoever rings it, from the
    server's XKB bell notifications."""

    def __init__(self, name):
        self.x = _library()
        self.display = self.x.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + name)
        opcode, self.event_base, error_base, major, minor = (ctypes.c_int(v) for v in
                                                             (0, 0, 0, 1, 0))
        if not self.x.XkbQueryExtension(self.display, ctypes.byref(opcode),
                                        ctypes.byref(self.event_base), ctypes.byref(error_base),
                                        ctypes.byref(major), ctypes.byref(minor)):
            raise RuntimeError("the display has no XKB")
        self.x.XkbSelectEvents(self.display, XKB_USE_CORE_KEYBOARD, XKB_BELL_NOTIFY_MASK,
                               XKB_BELL_NOTIFY_MASK)
        self.x.XSync(self.display, 0)
        self.count = 0

    def rings(self):
        """The rings heard since the watch began."""
        self.x.XSync(self.display, 0)
        event = XkbAnyEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == self.event_base.value and event.xkb_type == XKB_BELL_NOTIFY:
                self.count += 1
        return self.count

    def close(self):
        self.x.XCloseDisplay(self.display)


# Xlib's default error handler ends the process. A window of another client
# can go away between two requests about it: the request then has no
# answer, and the call reads as finding nothing.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = ERROR_HANDLER(lambda display, event: 0)


class Display:
    def __init__(self, name):
        self.x = _library()
        self.x.XSetErrorHandler(_ignore_errors)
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
               mapped=True, override_redirect=False, transient_for=None, window_type=None):
        """A child of the root's; with override_redirect, one that a window
        manager neither frames nor lists; `window_type` names its
        _NET_WM_WINDOW_TYPE_... (DIALOG)."""
        window = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, size[0], size[1],
                                            0, 0, 0x808080)
        if override_redirect:
            attributes = XSetWindowAttributes(override_redirect=1)
            self.x.XChangeWindowAttributes(self.display, window, CW_OVERRIDE_REDIRECT,
                                           ctypes.byref(attributes))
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
        if transient_for is not None:
            self.x.XSetTransientForHint(self.display, window, transient_for)
        if window_type is not None:
            kind = (Atom * 1)(self.atom("_NET_WM_WINDOW_TYPE_" + window_type))
            self.x.XChangeProperty(self.display, window, self.atom("_NET_WM_WINDOW_TYPE"),
                                   self.atom("ATOM"), 32, PROP_MODE_REPLACE, kind, 1)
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

    def touch_root(self):
        """Changes a property of the root window's: an event for the window
        manager, which selects them."""
        name = self.atom("NVKEYCTL_TEST_TOUCH")
        self.x.XChangeProperty(self.display, self.root, name, self.atom("STRING"), 8,
                               PROP_MODE_REPLACE, b"touched", 7)
        self.sync()

    def raise_window(self, window):
        self.x.XRaiseWindow(self.display, window)
        self.sync()

    def destroy(self, window):
        self.x.XDestroyWindow(self.display, window)
        self.sync()

    def server_time(self):
        """The server's time now, from the event of a property changed."""
        clock = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, 0)
        self.x.XSelectInput(self.display, clock, PROPERTY_CHANGE_MASK)
        name = self.atom("WM_NAME")
        self.x.XChangeProperty(self.display, clock, name, self.atom("STRING"), 8,
                               PROP_MODE_APPEND, None, 0)
        event = XPropertyEvent()
        self.x.XWindowEvent(self.display, clock, PROPERTY_CHANGE_MASK, ctypes.byref(event))
        self.x.XDestroyWindow(self.display, clock)
        self.sync()
        return event.time

    def activate(self, window):
        """Asks the window manager to make the window active, as a pager
        does for the user, at the server's time now: a window manager that
        stamps a request of no time with the time it reads it could place it
        after a later one."""
        event = XClientMessageEvent(type=CLIENT_MESSAGE, send_event=1, window=window,
                                    message_type=self.atom("_NET_ACTIVE_WINDOW"), format=32)
        event.data[0] = ACTIVATION_FROM_PAGER
        event.data[1] = self.server_time()
        self.x.XSendEvent(self.display, self.root, 0,
                          SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK,
                          ctypes.byref(event))
        self.sync()

    def iconify(self, window):
        """Asks the window manager to minimise the window."""
        self.x.XIconifyWindow(self.display, window, 0)
        self.sync()

    def _tree(self, window):
        """The parent of a window and its children, bottom first (none of a
        window that has gone)."""
        return self.tree(window) or (0, [])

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

    def property(self, window, name):
        """A window's property `name` whatever its type: (type name, format,
        value), the value bytes for format 8 and a list of numbers for format
        32 (16 is read as 32 is); None where the window has none."""
        actual = Atom()
        format_ = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, self.atom(name), 0, 1 << 20, 0,
                                           ANY_PROPERTY_TYPE, ctypes.byref(actual),
                                           ctypes.byref(format_), ctypes.byref(items),
                                           ctypes.byref(after), ctypes.byref(data))
        if status != 0 or actual.value == 0:
            if data.value:
                self.x.XFree(data)
            return None
        if format_.value == 8:
            value = ctypes.string_at(data.value, items.value) if items.value else b""
        else:
            # Xlib hands 16- and 32-bit items over as C shorts and longs.
            kind = ctypes.c_short if format_.value == 16 else ctypes.c_long
            value = list((kind * items.value).from_address(data.value)) if items.value else []
            mask = (1 << format_.value) - 1
            value = [item & mask for item in value]
        if data.value:
            self.x.XFree(data)
        return self.atom_name(actual.value), format_.value, value

    def atom_name(self, atom):
        text = self.x.XGetAtomName(self.display, atom)
        if not text:
            return None
        name = ctypes.string_at(text).decode()
        self.x.XFree(text)
        return name

    def attributes(self, window):
        """(map state, override-redirect) of a window; None once it has gone."""
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes.map_state, bool(attributes.override_redirect)

    def tree(self, window):
        """The parent of a window and its children, bottom first; None once
        it has gone."""
        root = Window()
        parent = Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        result = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return parent.value, result

    def atoms(self, window, name):
        """The names of the atoms in a window's ATOM property."""
        names = []
        for value in self._longs(window, name, "ATOM"):
            text = self.x.XGetAtomName(self.display, value)
            names.append(ctypes.string_at(text).decode())
            self.x.XFree(text)
        return names

    def size_hints(self, window):
        """The WM_NORMAL_HINTS' flags, and its minimum and maximum sizes."""
        values = self._longs(window, "WM_NORMAL_HINTS", "WM_SIZE_HINTS")
        if len(values) < 9:
            return None
        return {"flags": values[0], "min": (values[5], values[6]), "max": (values[7], values[8])}

    def motif_hints(self, window):
        """The _MOTIF_WM_HINTS: flags, functions, decorations, ..."""
        return self._longs(window, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS")

    def focus(self):
        """The window that has the input focus."""
        window = Window()
        revert = ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def active_window(self):
        values = self._longs(self.root, "_NET_ACTIVE_WINDOW", "WINDOW")
        return values[0] if values else None

    def client_list(self):
        """The clients the window manager lists, as it lists them."""
        return self._longs(self.root, "_NET_CLIENT_LIST", "WINDOW")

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

    def is_viewable(self, window):
        """Mapped, and every window that holds it too."""
        attributes = XWindowAttributes()
        self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
        return attributes.map_state == IS_VIEWABLE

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
