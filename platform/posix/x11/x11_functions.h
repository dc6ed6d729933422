// The libX11 functions used to read a window title in an encoding other than
// Latin-1 or plain ASCII, one a line (see function_table.h).
DESKTOP_FUNCTION(Display*, XOpenDisplay, (const char*))
DESKTOP_FUNCTION(int, XCloseDisplay, (Display*))
DESKTOP_FUNCTION(int, Xutf8TextPropertyToTextList, (Display*, const XTextProperty*, char***, int*))
DESKTOP_FUNCTION(void, XFreeStringList, (char**))
DESKTOP_FUNCTION(XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler))
