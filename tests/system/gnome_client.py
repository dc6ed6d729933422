"""The GNOME test's clients of the desktop, run by the system's Python with
its GObject bindings (python3-gi):

    gnome_client.py agent
        Reads commands from standard input, one a line, and answers each
        with one line of JSON on standard output:
          windows       every window, as GNOME Shell's Introspect interface
                        reports it (it answers only a client that owns the
                        GTK portal back end's name, which the agent owns)
          key KEYSYM    presses and releases the key through a remote
                        desktop session's virtual keyboard (what a user's
                        key press would do)
          overview      whether the overview shows
    gnome_client.py window TITLE [TOKEN_FILE]
        A window titled TITLE. With TOKEN_FILE, each key press it gets asks
        the compositor for an activation token, as a launcher does, and
        writes it to TOKEN_FILE.
"""

import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

PORTAL = "org.freedesktop.impl.portal.desktop.gtk"


def agent():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (PORTAL, 4)), None,
                          Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    if owned != 1:
        sys.exit(f"{PORTAL} is owned by another client ({owned})")

    def call(name, path, interface, method, arguments=None):
        return bus.call_sync(name, path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, -1, None).unpack()

    session = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                   "org.gnome.Mutter.RemoteDesktop", "CreateSession")[0]
    call("org.gnome.Mutter.RemoteDesktop", session, "org.gnome.Mutter.RemoteDesktop.Session",
         "Start")
    for line in sys.stdin:
        command, _, argument = line.strip().partition(" ")
        if command == "windows":
            windows = call("org.gnome.Shell", "/org/gnome/Shell/Introspect",
                           "org.gnome.Shell.Introspect", "GetWindows")[0]
            answer = [dict(properties, id=number) for number, properties in windows.items()]
        elif command == "key":
            keysym = Gdk.keyval_from_name(argument)
            for pressed in (True, False):
                call("org.gnome.Mutter.RemoteDesktop", session,
                     "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                     GLib.Variant("(ub)", (keysym, pressed)))
            answer = True
        elif command == "overview":
            answer = call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                          "Get", GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")))[0]
        else:
            answer = None
        print(json.dumps(answer), flush=True)


def window(title, token_file=None):
    shown = Gtk.Window(title=title)
    shown.set_default_size(300, 200)
    shown.connect("destroy", Gtk.main_quit)

    def key_pressed(widget, event):
        context = widget.get_display().get_app_launch_context()
        info = Gio.AppInfo.create_from_commandline(
            "true", "nvkeyctl", Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
        token = context.get_startup_notify_id(info, []) or ""
        with open(token_file + ".part", "w") as file:
            file.write(token)
        os.rename(token_file + ".part", token_file)
        return False

    if token_file:
        shown.connect("key-press-event", key_pressed)
    shown.show_all()
    Gtk.main()


if __name__ == "__main__":
    if sys.argv[1] == "agent":
        agent()
    else:
        window(*sys.argv[2:])
