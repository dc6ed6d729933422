// The libX11 functions the window search, activation and bell use, one a
// line: X11_FUNCTION(result, name, parameters). Included by x11_library.h
// and x11_library.cpp with X11_FUNCTION defined; no include guard.
X11_FUNCTION(Display*, XOpenDisplay, (const char*))
X11_FUNCTION(int, XCloseDisplay, (Display*))
X11_FUNCTION(Window, XDefaultRootWindow, (Display*))
X11_FUNCTION(int, XDefaultScreen, (Display*))
X11_FUNCTION(Status, XQueryTree, (Display*, Window, Window*, Window*, Window**, unsigned int*))
X11_FUNCTION(int, XFree, (void*))
X11_FUNCTION(Atom, XInternAtom, (Display*, const char*, Bool))
X11_FUNCTION(int, XGetWindowProperty,
             (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
              unsigned long*, unsigned char**))
X11_FUNCTION(Status, XGetWMName, (Display*, Window, XTextProperty*))
X11_FUNCTION(int, Xutf8TextPropertyToTextList, (Display*, const XTextProperty*, char***, int*))
X11_FUNCTION(void, XFreeStringList, (char**))
X11_FUNCTION(Status, XGetTransientForHint, (Display*, Window, Window*))
X11_FUNCTION(Status, XGetWindowAttributes, (Display*, Window, XWindowAttributes*))
X11_FUNCTION(int, XMapWindow, (Display*, Window))
X11_FUNCTION(int, XRaiseWindow, (Display*, Window))
X11_FUNCTION(Status, XIconifyWindow, (Display*, Window, int))
X11_FUNCTION(Status, XWithdrawWindow, (Display*, Window, int))
X11_FUNCTION(int, XSetInputFocus, (Display*, Window, int, Time))
X11_FUNCTION(Status, XSendEvent, (Display*, Window, Bool, long, XEvent*))
X11_FUNCTION(int, XFlush, (Display*))
X11_FUNCTION(int, XSync, (Display*, Bool))
X11_FUNCTION(XErrorHandler, XSetErrorHandler, (XErrorHandler))
X11_FUNCTION(int, XBell, (Display*, int))
