#!/usr/bin/env python3
"""Records the window tree of a real X display under a window manager, for the
window search's replay test (tests/platform/posix/x11/x11_recorded_trees_test.cpp).

    scripts/record-window-tree.py icewm              # a window manager it knows
    scripts/record-window-tree.py twm -- twm -xrm x  # any other, by its command
    scripts/record-window-tree.py none               # no window manager at all
    scripts/record-window-tree.py sway               # XWayland under sway, headless
    scripts/record-window-tree.py mine --display :0  # a display that runs already

It starts an Xvfb display of its own (sway: a headless sway, run as nobody
when run as root, and its XWayland display) and the window manager, waits
until it runs, and puts on the display a normal window, a window minimised
through the window manager (where one runs; one that does not minimise, as
i3 and sway, leaves it as it is), a pop-up of the normal one (WM_TRANSIENT_FOR),
and the program's own box (build/nvkeyctl run without arguments, showing
message 1024 in a dialog). Once every one of them is managed, it writes the
whole tree, every window and the properties that tell the search what a
window is, and what the search should find, to tests/platform/posix/x11/trees/NAME.tree
(or --output; `-` for standard output). The window managers it knows come
from Debian's packages openbox fluxbox icewm xfwm4 metacity i3-wm mutter
kwin-x11 sway xwayland; the replay test needs none of them.

The file, a line each, fields split by spaces, a `#` and what follows it a
comment:
    root ID
    window ID PARENT MAP-STATE OVERRIDE-REDIRECT   (a parent before its
        children, siblings bottom first as QueryTree lists them; map state
        0 unmapped, 1 unviewable, 2 viewable)
    property WINDOW NAME TYPE FORMAT VALUE...      (format 8: the bytes in
        hex; 32: the items, in hex, or atom names where TYPE is ATOM; `-`
        for an empty value; a text's bytes may be followed by `#` and the
        text, a comment)
    expect TITLE CLIENT ICONIC POPUP               (the title as UTF-8 bytes
        in hex, the client window titled so, 1 when it is minimised, its
        mapped pop-up or 0)
    absent TITLE                                   (a title that only a
        withdrawn window bears, the program's group leader: found on none)
Window ids are the recording server's.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "system"))

import x11_client  # noqa: E402
from harness import TITLE, start_xvfb  # noqa: E402

WAIT_SECONDS = 90  # kwin and mutter take their time on a busy machine
# A window manager that does not minimise (sway) leaves the window as it is:
# it is recorded so, after this long.
MINIMISE_SECONDS = 15
SCREEN = "1280x1024x24"

SWAY_CONFIG = "xwayland enable\n"

# The window managers known by name: their commands, in which {home} is the
# manager's home folder. They run with a session bus of their own where they
# want one.
MANAGERS = {
    "none": None,
    "openbox": ["openbox", "--sm-disable"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "xfwm4": ["dbus-run-session", "xfwm4"],
    "metacity": ["dbus-run-session", "metacity"],
    "i3": ["i3", "-c", "{home}/i3.config"],
    "mutter": ["dbus-run-session", "mutter", "--x11", "--replace", "--sm-disable"],
    "kwin": ["dbus-run-session", "env", "QT_QPA_PLATFORM=xcb", "kwin_x11", "--replace"],
}
# i3's configuration, in the manager's home folder, for a desktop as i3's
# own starts it (its bar) without the session's programs that the system's
# configuration starts too.
I3_CONFIG = """\
# i3 config file (v4)
font pango:monospace 8
bar {
    status_command echo i3
}
"""

# The properties recorded: those the search reads and those that tell what
# a window is to its window manager.
PROPERTIES = ["WM_STATE", "_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK", "WM_NAME",
              "_NET_WM_NAME", "WM_TRANSIENT_FOR", "_NET_WM_STATE", "_NET_ACTIVE_WINDOW",
              "WM_CLASS"]

NORMAL_TITLE = "Recorded window"
ICONIC_TITLE = "Fenêtre réduite"  # WM_NAME only, in Latin-1
POPUP_TITLE = "Pop-up ポップアップ"  # _NET_WM_NAME only

NORMAL_STATE = 1
ICONIC_STATE = 3


def wait_until(condition, what, seconds=WAIT_SECONDS, required=True):
    """Polls `condition` until it holds; its result, or None after `seconds`
    (an error when `required`)."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            if required:
                raise RuntimeError("gave up waiting for " + what)
            return None
        time.sleep(0.05)


def window_manager_runs(x):
    """A window manager says so: the root names its check window, which
    names itself."""
    on_root = x.property(x.root, "_NET_SUPPORTING_WM_CHECK")
    if not on_root or on_root[1] != 32 or not on_root[2]:
        return False
    on_check = x.property(on_root[2][0], "_NET_SUPPORTING_WM_CHECK")
    return bool(on_check and on_check[2] and on_check[2][0] == on_root[2][0])


def walk(x):
    """Every window below the root, a parent before its children, siblings
    bottom first: (id, parent, map state, override-redirect)."""
    found = []
    pending = [x.root]
    while pending:
        window = pending.pop()
        tree = x.tree(window)
        attributes = x.attributes(window)
        if tree is None or attributes is None:
            continue  # it went meanwhile
        found.append((window, tree[0], attributes[0], attributes[1]))
        pending.extend(reversed(tree[1]))
    return found


def property_line(x, window, name, value):
    type_name, format_, items = value
    if format_ == 8:
        text = items.hex() or "-"
        # A text as it reads, for whoever reads the file.
        shown = items.replace(b"\0", b" ").decode("utf-8" if type_name == "UTF8_STRING" else
                                                   "latin-1", "replace")
        if shown.strip() and shown.isprintable():
            text += "  # " + shown.strip()
    elif type_name == "ATOM":
        text = " ".join(x.atom_name(item) or "0" for item in items) or "-"
    else:
        text = " ".join("0x%x" % item for item in items) or "-"
    return "property 0x%x %s %s %d %s" % (window, name, type_name, format_, text)


def tree_lines(x):
    lines = ["root 0x%x" % x.root]
    for window, parent, map_state, override in walk(x):
        if window != x.root:
            lines.append("window 0x%x 0x%x %d %d" % (window, parent, map_state, int(override)))
        for name in PROPERTIES:
            value = x.property(window, name)
            if value is not None:
                lines.append(property_line(x, window, name, value))
    return lines


def titled(x, title, managed):
    """The one client titled `title`: with WM_STATE under a window manager,
    mapped under none."""
    found = [window for window, _, map_state, _ in walk(x)
             if x.utf8_title(window) == title and
             (x.wm_state(window) is not None if managed else map_state != 0)]
    if len(found) > 1:
        raise RuntimeError("more than one window titled " + title)
    return found[0] if found else None


def withdrawn_leader(x, client):
    """The title of the client's group leader (WM_HINTS' window group) where
    it is withdrawn, unmapped without WM_STATE, as the toolkit keeps it;
    else None."""
    hints = x.property(client, "WM_HINTS")
    window_group_hint = 1 << 6
    if not hints or len(hints[2]) < 9 or not hints[2][0] & window_group_hint:
        return None
    leader = hints[2][8]
    attributes = x.attributes(leader)
    if leader == client or attributes is None or attributes[0] != 0 or x.wm_state(leader):
        return None
    return x.utf8_title(leader)


def program_environment(home, display):
    for name in ("home", "run", "config", "data"):
        os.makedirs(os.path.join(home, name), mode=0o700, exist_ok=True)
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C.UTF-8",
        "HOME": os.path.join(home, "home"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "DISPLAY": display,
        "GDK_BACKEND": "x11",
        "NVKEYCTL_BOXES": "gui",
        # The toolkit without accessibility bus or settings daemon.
        "NO_AT_BRIDGE": "1",
        "GSETTINGS_BACKEND": "memory",
    }


def record(display, program, header):
    """Puts the recorded windows on `display` and answers the tree file's
    lines, with `header` (comment lines) first."""
    x = x11_client.Display(display)
    managed = window_manager_runs(x)
    home = tempfile.mkdtemp(prefix="nvkeyctl-record-")
    run = None
    try:
        def managed_as(window, state):
            if managed:
                wait_until(lambda: x.wm_state(window) == state, "window 0x%x's WM_STATE" % window)

        normal = x.create(title=NORMAL_TITLE, utf8_title=NORMAL_TITLE)
        managed_as(normal, NORMAL_STATE)
        created = [normal]
        iconic = None
        if managed:
            # Minimised as a user would, through the window manager.
            iconic = x.create(title=ICONIC_TITLE)
            managed_as(iconic, NORMAL_STATE)
            x.iconify(iconic)
            if not wait_until(lambda: x.wm_state(iconic) == ICONIC_STATE, "the minimised window",
                              MINIMISE_SECONDS, required=False):
                print("the window manager did not minimise the window", file=sys.stderr)
            created.append(iconic)
        popup = x.create(utf8_title=POPUP_TITLE, mapped=False)
        x.set_transient_for(popup, normal)
        x.x.XMapWindow(x.display, popup)
        x.sync()
        managed_as(popup, NORMAL_STATE)
        created.append(popup)

        run = subprocess.Popen([program], cwd=home, env=program_environment(home, display),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        dialog = wait_until(lambda: titled(x, TITLE, managed), "the program's box")
        managed_as(dialog, NORMAL_STATE)
        created.append(dialog)

        supported = x.atoms(x.root, "_NET_SUPPORTED") if managed else []
        if "_NET_CLIENT_LIST" in supported:
            def listed():
                clients = x.property(x.root, "_NET_CLIENT_LIST")
                return clients is not None and set(created) <= set(clients[2])

            wait_until(listed, "every window in the client list")
        # Settled: the same tree read twice in a row.
        last = [None]

        def steady():
            lines = tree_lines(x)
            same = lines == last[0]
            last[0] = lines
            return lines if same else None

        lines = wait_until(steady, "the tree to settle")

        expected = [(NORMAL_TITLE, normal, popup if x.is_mapped(popup) else 0),
                    (POPUP_TITLE, popup, 0), (TITLE, dialog, 0)]
        if iconic is not None:
            expected.insert(1, (ICONIC_TITLE, iconic, 0))
        for title, window, owned in expected:
            lines.append("# " + title)
            lines.append("expect %s 0x%x %d 0x%x" % (title.encode().hex(), window,
                                                     int(x.wm_state(window) == ICONIC_STATE),
                                                     owned))
        leader = withdrawn_leader(x, dialog)
        if leader:
            lines.append("# %s: the title of the program's group leader, a withdrawn window" %
                         leader)
            lines.append("absent " + leader.encode().hex())
        return header + lines
    finally:
        if run is not None:
            run.terminate()
            run.wait(timeout=WAIT_SECONDS)
        x.close()
        shutil.rmtree(home, ignore_errors=True)


def package_of(command):
    """The Debian package and version of the command's program, or None."""
    words = [word for word in command if "=" not in word and word not in ("dbus-run-session",
                                                                            "env")]
    path = shutil.which(words[0]) if words else None
    if path is None:
        return None
    owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], capture_output=True,
                           text=True)
    if owner.returncode != 0:
        return None
    package = owner.stdout.split(":")[0]
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                             capture_output=True, text=True).stdout
    return package + " " + version


def header_of(name, command):
    under = "no window manager" if name == "none" else name
    lines = ["# The window tree of an X display under %s, recorded by "
             "scripts/record-window-tree.py." % under]
    if command:
        lines.append("# command: " + " ".join(command))
        package = package_of(command)
        if package:
            lines.append("# package: " + package)
    return lines


def stop(process):
    """Ends a process this script started and the processes it started (its
    session)."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def record_under_manager(name, command, program):
    server, display = start_xvfb(SCREEN)
    home = tempfile.mkdtemp(prefix="nvkeyctl-wm-")
    manager = None
    log = os.path.join(home, "manager.log")
    try:
        if command:
            with open(os.path.join(home, "i3.config"), "w") as config:
                config.write(I3_CONFIG)
            runtime = os.path.join(home, "run")
            os.makedirs(runtime, mode=0o700)
            command = [word.replace("{home}", home) for word in command]
            with open(log, "w") as output:
                manager = subprocess.Popen(command, cwd=home, start_new_session=True,
                                           env=dict(os.environ, DISPLAY=display, HOME=home,
                                                    XDG_RUNTIME_DIR=runtime),
                                           stdin=subprocess.DEVNULL, stdout=output,
                                           stderr=subprocess.STDOUT)
            x = x11_client.Display(display)
            try:
                wait_until(lambda: window_manager_runs(x) or manager.poll() is not None,
                           "the window manager")
            finally:
                x.close()
            if manager.poll() is not None:
                with open(log) as output:
                    sys.stderr.write(output.read())
                raise RuntimeError("the window manager ended")
        return record(display, program, header_of(name, command))
    finally:
        # The display goes first: a window manager ends when it loses it,
        # where some take their time over a SIGTERM (fluxbox).
        server.terminate()
        server.wait()
        if manager is not None:
            stop(manager)
        shutil.rmtree(home, ignore_errors=True)


def record_under_sway(program):
    """XWayland under a headless sway, run as the desktop's user; the windows
    are put there and the tree read by this script again, as that user
    (XWayland lets no other user in)."""
    import wayland_test
    wayland_test.PROGRAM = os.path.abspath(program)  # the program the desktop's user runs
    if wayland_test.USER is None:
        raise RuntimeError("no unprivileged user to run sway as")
    desktop = wayland_test.Desktop("nvkeyctl-record-sway-")
    try:
        config = desktop.path("sway.config")
        with open(config, "w") as file:
            file.write(SWAY_CONFIG)
        runtime = desktop.path("run")
        desktop.start(["sway", "-c", config], WLR_BACKENDS="headless",
                      WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        wait_until(lambda: wayland_test.wayland_socket(runtime), "sway's socket")
        ipc = wait_until(lambda: next((os.path.join(runtime, entry)
                                       for entry in os.listdir(runtime)
                                       if entry.startswith("sway-ipc.")), None),
                         "sway's command socket")
        display_file = desktop.path("work", "display")
        desktop.output(["swaymsg", "-s", ipc, "exec",
                        f"echo $DISPLAY > {display_file}.part && mv {display_file}.part "
                        f"{display_file}"])

        def display():
            if not os.path.exists(display_file):
                return None
            with open(display_file) as file:
                return file.read().strip() or None

        name = wait_until(display, "sway's X display")
        # The system's Python, which the desktop's user can run.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        recorded = subprocess.run(
            [python, os.path.abspath(__file__), "sway", "--display", name,
             "--program", desktop.program, "--output", "-", "--title",
             "an X display under sway (XWayland, headless)"],
            cwd=desktop.path("work"), env=desktop.environment(), user=wayland_test.USER[0],
            group=wayland_test.USER[1], extra_groups=[], stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=4 * WAIT_SECONDS)
        if recorded.returncode != 0:
            sys.stderr.write(recorded.stderr)
            raise RuntimeError("the recording on sway's display failed")
        sys.stderr.write(recorded.stderr)
        lines = recorded.stdout.splitlines()
        return lines[:1] + ["# command: sway (WLR_BACKENDS=headless), its XWayland display",
                            "# package: %s, %s" % (package_of(["sway"]),
                                                   package_of(["Xwayland"]))] + lines[1:]
    finally:
        desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", help="the window manager's name: " + ", ".join(MANAGERS) +
                        ", sway, or any other with its command after --")
    parser.add_argument("command", nargs="*", help="the window manager's command")
    parser.add_argument("--display", help="record this display, which runs already")
    parser.add_argument("--program", default=os.path.join(REPO, "build", "nvkeyctl"))
    parser.add_argument("--output", help="default: tests/platform/posix/x11/trees/NAME.tree; - for stdout")
    parser.add_argument("--title", help="what the recorded display is, for the file's header")
    arguments = parser.parse_args()
    if not os.access(arguments.program, os.X_OK):
        parser.error("no program at " + arguments.program + " (build it first)")

    if arguments.display:
        header = ["# The window tree of %s, recorded by scripts/record-window-tree.py." %
                  (arguments.title or "display " + arguments.display)]
        lines = record(arguments.display, arguments.program, header)
    elif arguments.command:
        lines = record_under_manager(arguments.name, arguments.command, arguments.program)
    elif arguments.name == "sway":
        lines = record_under_sway(arguments.program)
    elif arguments.name in MANAGERS:
        lines = record_under_manager(arguments.name, MANAGERS[arguments.name],
                                     arguments.program)
    else:
        parser.error("unknown window manager " + arguments.name + ": give its command after --")

    text = "\n".join(lines) + "\n"
    output = arguments.output or os.path.join(REPO, "tests", "platform", "posix", "x11", "trees",
                                              arguments.name + ".tree")
    if output == "-":
        sys.stdout.write(text)
    else:
        os.makedirs(os.path.dirname(output), exist_ok=True)
        with open(output, "w") as file:
            file.write(text)
        print("recorded " + output)


if __name__ == "__main__":
    main()
