#!/usr/bin/env python3
"""The rooms of the tree keep to what they may include.

- No operating-system header outside platform/, the INI library's file layer
  (its sources; no header of the library names one), the POSIX file helpers
  and the code page 932 table tool (and the tests, benchmarks and fuzzers).
- Each room beneath the program includes only itself and the rooms beneath
  it: the INI library nothing of the program, the room of the allocation
  funnel and the exception types neither the framework nor the platforms,
  the platforms nothing of the program above them.
- The POSIX platform's display clients and desktop parts (x11/, wayland/,
  desktop/) include their own folder and the rooms beneath them (io/,
  process/, the window rules), never each other and never the platform's
  operations (native_platform.h and the rest of the top of platform/posix/).
- Only platform/posix/desktop/ and platform/posix/x11/ include GUI headers
  (and benchmark programs that are not the program's, and the test that lays
  out the box's text with Pango).
- The code page 932 lead-byte ranges are written once outside tests.
"""

import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = re.compile(r"\.(c|cpp|h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)

# Headers of an operating system or its libraries, as opposed to the
# language's own (and the compiler's intrinsics).
OS_HEADER = re.compile(
    r"^(sys/|unistd\.h|fcntl\.h|dirent\.h|pwd\.h|dlfcn\.h|iconv\.h|langinfo\.h|spawn\.h|"
    r"strings\.h|signal\.h|poll\.h|termios\.h|windows\.h|windef\.h|winbase\.h|shellapi\.h|"
    r"objbase\.h|X11/|gtk/|gdk/|gio/|glib)")
GUI_HEADER = re.compile(r"^(X11/|gtk/|gdk/|gio/|glib|pango/|xcb/)")
LEAD_RANGES = re.compile(r"0x81\s*&&.*0x9F.*0xE0.*0xFC", re.I)


def sources(*folders):
    for folder in folders:
        for directory, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                if SOURCE.search(name):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, ROOT)


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


# Folders that are not the program's: its tests, benchmarks and fuzzers, and
# build trees.
NOT_THE_PROGRAM = ("tests/", "bench/", "fuzz/", "build")

# Sources outside platform/ that may include operating-system headers.
SYSTEM_FILES = ("ini/file.cpp", "ini/file_read.cpp", "posix_files/file_helpers.cpp",
                "posix_files/system_calls.h", "posix_files/system_calls.cpp",
                "cp932/make_unicode_table.cpp")

# The rooms beneath the program and the rooms of this tree each may include.
ROOMS_BENEATH = {
    "res": {"res"},
    "memory": {"memory"},
    "cp932": {"cp932"},
    "posix_files": {"posix_files"},
    "ini": {"ini", "cp932", "posix_files"},
    "platform": {"platform", "memory", "res", "cp932", "ini", "posix_files"},
}


# The rooms of the POSIX platform beneath its display clients and desktop
# parts: the socket layer, the start of a child, the window rules.
CLIENT_ROOMS_BENEATH = ("io", "process", "search/window_rules.h")


def program_sources():
    return [path for path in sources(".") if not path.startswith(NOT_THE_PROGRAM)]


def room_of(include):
    """The room (top folder of this tree) an include names, or None."""
    top = include.split("/", 1)[0]
    return top if "/" in include and os.path.isdir(os.path.join(ROOT, top)) else None


class LayoutTest(unittest.TestCase):
    def test_no_operating_system_header_outside_the_platforms_and_file_layer(self):
        checked = [path for path in program_sources()
                   if not path.startswith("platform/") and path not in SYSTEM_FILES]
        self.assertGreater(len(checked), 40)
        found = [(path, header) for path in checked for header in includes(path)
                 if OS_HEADER.match(header)]
        self.assertEqual(found, [])

    def test_rooms_beneath_the_program_include_only_rooms_beneath_them(self):
        for room, allowed in ROOMS_BENEATH.items():
            with self.subTest(room=room):
                files = [path for path in program_sources() if path.startswith(room + "/")]
                self.assertTrue(files)
                found = [(path, header) for path in files for header in includes(path)
                         if room_of(header) not in (None, *allowed)]
                self.assertEqual(found, [])

    def test_display_clients_and_desktop_include_only_their_own_and_what_lies_beneath(self):
        # x11/, wayland/ and desktop/ stand side by side on one floor: each
        # includes its own folder and the shared rooms beneath the clients,
        # never another client, never the platform's operations above them
        # (native_platform.h and the other files at the top of platform/posix/).
        beneath = tuple("platform/posix/" + room + ("" if room.endswith(".h") else "/")
                        for room in CLIENT_ROOMS_BENEATH)
        for client in ("x11", "wayland", "desktop"):
            with self.subTest(client=client):
                own = "platform/posix/" + client + "/"
                files = [path for path in program_sources() if path.startswith(own)]
                self.assertTrue(files)
                found = [(path, header) for path in files for header in includes(path)
                         if header.startswith("platform/")
                         and not header.startswith((own, *beneath))
                         and header not in ("platform/platform.h",)]
                self.assertEqual(found, [])

    def test_gui_headers_only_in_the_desktop_and_x11_folders(self):
        # The first-box benchmark's peer is a plain GTK program linked as
        # usual, its timer waits for the window through xcb, and the window
        # search's floor is an xcb client: they stand outside the program,
        # in the bench build only. The box text's test links Pango to lay
        # out the text as the box's label does.
        found = [(path, header) for path in sources(".")
                 if not path.startswith(("build", "platform/posix/desktop/", "platform/posix/x11/"))
                 and path not in ("bench/min_dialog.c", "bench/box_pair.c",
                                  "bench/min_window_search.c", "tests/platform/posix/desktop/gtk_box_text_test.cpp")
                 for header in includes(path) if GUI_HEADER.match(header)]
        self.assertEqual(found, [])

    def test_no_x_headers_but_the_bench_timers(self):
        # The window search speaks the X protocol itself and reads every
        # title encoding itself: xcb is the bench timer's and the search
        # floor's alone.
        found = [(path, header) for path in sources(".")
                 if not path.startswith("build")
                 and path not in ("bench/box_pair.c", "bench/min_window_search.c")
                 for header in includes(path) if header.startswith(("X11/", "xcb/"))]
        self.assertEqual(found, [])

    def test_lead_byte_ranges_written_once_outside_tests(self):
        written = []
        for path in sources("."):
            if path.startswith(("build", "tests/")):
                continue
            with open(os.path.join(ROOT, path), encoding="utf-8") as source:
                if LEAD_RANGES.search(source.read()):
                    written.append(path)
        self.assertEqual(written, ["cp932/cp932.h"])


if __name__ == "__main__":
    unittest.main()
