"""The end-to-end scenarios that every build of nvkeyctl runs.

One table for the native program (tests/system) and the Windows program
(tests/platform/win32): the same command line, files and environment must give the
same transcript from both, apart from the paths that differ by platform.

A scenario is a dict:
  name         its name, words joined by "_"
  command      the command-line text as the program gets it (what follows the
               program's name); each driver hands it over in its platform's
               ways (POSIX: arguments; Windows: a raw command line)
  files        {name: content} made in the program's folder before the run; a
               "\\" in a name is a sub-folder; content is bytes, or RECORDER: a
               program that records how it was started
  environment  variables of the run (the driver adds the transcript's path)
  events       the transcript expected, one dict a line, keys in order
  record       when the run starts a RECORDER: the folder it was started in
               and its arguments
  platforms    {platform: {key: value}}: where one platform differs, what it
               expects instead; each comes with a comment saying why

Placeholders, in any text and file name, filled per platform with the paths
as the program sees them (DOS form on both: on POSIX /tmp/x is \\tmp\\x):
  {dir}        the program's folder
  {qdir}       the same, written inside a quoted switch value (backslashes
               doubled: inside quotes a backslash escapes)
  {exe}        the program's own path
  {installer}  the file name of an installer program: SETUP.EXE on Windows,
               setup.sh on POSIX

The folder's name holds 表 (code page 932 0x95 0x5C, whose second byte is a
backslash) and no blank, "-" or "/", so that it can stand unquoted in a
switch value.
"""

PLATFORMS = ("posix", "windows")


class Recorder:
    """The content of a file that the driver makes a program which records
    how it was started."""

    def __repr__(self):
        return "RECORDER"


RECORDER = Recorder()

# A launch's result for a start: the shell answers a number above 32.
STARTED = "started"

TITLE = "NORVELLA セットアップ"
TEXT_1024 = "このサブ プログラムは、単独では使用できません。"
TEXT_1025 = "コマンド ラインを読み取ることができませんでした。"


def text_1049(command_line, number):
    return f'"{command_line}" プログラムを実行することができませんでした。({number})'


def box(box_type, text):
    """One box: its sound, then the box."""
    return [{"event": "beep", "type": box_type},
            {"event": "box", "type": box_type, "caption": TITLE, "text": text}]


def trace(prefix, value):
    """A trace box: information with a value, exclamation with the prefix alone."""
    return box(64 if value else 48, prefix + value)


def shell_parameters_trace(file, parameters, directory):
    return trace("[EXECPROG] ShellExecute Paramters :",
                 f"\nFile Name = {file}\nParameters = {parameters}"
                 f"\nDefault Directory = {directory}")


def launch(file, parameters, directory, result):
    return [{"event": "launch", "file": file, "parameters": parameters,
             "directory": directory, "show": 5, "result": result}]


EXIT = [{"event": "exit", "code": 0}]


def refused(file, parameters, directory, number):
    """A start that the shell refuses with `number`, and message 1049."""
    command_line = file + (" " + parameters if parameters else "")
    return (launch(file, parameters, directory, number)
            + box(48, text_1049(command_line, number)) + EXIT)

UNATTENDED = {"NVKEYCTL_BOXES": "none"}


def trace_on_with_profile(name, profile):
    return {
        "name": name,
        "files": {"USER.INI": profile, "{installer}": RECORDER},
        "command": '/uUSER.INI /i"{installer}"',
        "environment": UNATTENDED,
        "events": (trace("[LOADPROF] User Profile Name = ", "{dir}\\USER.INI")
                   + trace("[EXECPROG] Exec Program Command Line = ", "{installer}")
                   + shell_parameters_trace("{installer}", "", "")
                   + launch("{installer}", "", "", STARTED)
                   + EXIT),
        "record": {"directory": "{dir}", "arguments": []},
    }


def trace_off_with_profile(name, profile):
    return {
        "name": name,
        "files": {"USER.INI": profile, "{installer}": RECORDER},
        "command": '/uUSER.INI /i"{installer}"',
        "environment": UNATTENDED,
        "events": launch("{installer}", "", "", STARTED) + EXIT,
        "record": {"directory": "{dir}", "arguments": []},
    }


# The parameters of the start with parameters, as the installer command line
# holds them, and the arguments that a Windows program's start-up code makes
# of them.
PARAMETERS = r'first "two words" back\slash "" trailing\ 表"x y" \"q\"'
ARGUMENTS = ["first", "two words", "back\\slash", "", "trailing\\", "表x y", '"q"']

SCENARIOS = [
    {
        "name": "trace_example",
        "files": {"USER.INI": b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n", "{installer}": RECORDER},
        "command": '/z /uUSER.INI /i"{installer} /S"',
        "environment": UNATTENDED,
        "events": (trace("[CMDLINE] Command Line = ", '/z /uUSER.INI /i"{installer} /S"')
                   + trace("[CMDLINE] User Profile Name = ", "USER.INI")
                   + trace("[CMDLINE] Installer Command Line = ", "{installer} /S")
                   + trace("[LOADPROF] Exe File Name = ", "{exe}")
                   + trace("[LOADPROF] User Profile Name = ", "{dir}\\USER.INI")
                   + trace("[EXECPROG] Exec Program Command Line = ", "{installer} /S")
                   + shell_parameters_trace("{installer}", "/S", "")
                   + launch("{installer}", "/S", "", STARTED)
                   + EXIT),
        "record": {"directory": "{dir}", "arguments": ["/S"]},
    },
    trace_on_with_profile("profile_entry_turns_trace_on",
                          b"[SETTINGS]\r\nNVKeyCtlDebug=1\r\n"),
    trace_on_with_profile("profile_names_in_any_case_and_any_nonzero_number",
                          b"[settings]\nnvkeyctldebug = 7\n"),
    trace_off_with_profile("profile_entry_of_0_leaves_trace_off",
                           b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n"),
    trace_off_with_profile("profile_entry_in_another_section_leaves_trace_off",
                           b"[OTHER]\r\nNVKeyCtlDebug=1\r\n"),
    {
        "name": "empty_command_line",
        "command": "",
        "environment": UNATTENDED,
        "events": box(48, TEXT_1024) + EXIT,
    },
    {
        "name": "blanks_only",
        "command": " \t ",
        "environment": UNATTENDED,
        # Blanks are a command line: no switch in it, so nothing to start.
        "events": EXIT,
        "platforms": {
            # A Windows program's start-up code skips the blanks after the
            # program's name, so the text that the program gets is empty.
            "windows": {"events": box(48, TEXT_1024) + EXIT},
        },
    },
    {
        "name": "refused_missing_file",
        "command": '/i"MISSING.EXE /Q"',
        "environment": UNATTENDED,
        "events": refused("MISSING.EXE", "/Q", "", 2),
    },
    {
        "name": "refused_missing_file_in_the_programs_folder",
        "command": '/i"{qdir}\\\\ABSENT.EXE /S"',
        "environment": UNATTENDED,
        "events": refused("{dir}\\ABSENT.EXE", "/S", "{dir}", 2),
    },
    {
        "name": "refused_missing_folder",
        "command": '/i"{qdir}\\\\ABSENT\\\\SETUP.EXE"',
        "environment": UNATTENDED,
        "events": refused("{dir}\\ABSENT\\SETUP.EXE", "", "{dir}\\ABSENT", 3),
        "platforms": {
            # Wine's shell answers 2 (file not found) for a file in a folder
            # that is not there; the POSIX shell start answers 3 (path not
            # found), since the default directory cannot be entered.
            "windows": {
                "events": refused("{dir}\\ABSENT\\SETUP.EXE", "", "{dir}\\ABSENT", 2),
            },
        },
    },
    {
        "name": "refused_file_named_as_a_folder",
        "files": {"{installer}": RECORDER},
        "command": '/i"{qdir}\\{installer}\\more"',
        "environment": UNATTENDED,
        "events": refused("{dir}\\{installer}\\more", "", "{dir}\\{installer}", 3),
        "platforms": {
            # As for a missing folder: Wine answers 2, POSIX 3 (the default
            # directory is a file).
            "windows": {
                "events": refused("{dir}\\{installer}\\more", "", "{dir}\\{installer}", 2),
            },
        },
    },
    {
        "name": "refused_file_type_without_association_in_trace",
        # Bytes of every value: a type of its own on any system, and no
        # program is associated with it.
        "files": {"CATALOG.NVKDATA": bytes(range(256))},
        "command": "/z /i{dir}\\CATALOG.NVKDATA",
        "environment": UNATTENDED,
        "events": (trace("[CMDLINE] Command Line = ", "/z /i{dir}\\CATALOG.NVKDATA")
                   + trace("[CMDLINE] User Profile Name = ", "")
                   + trace("[CMDLINE] Installer Command Line = ", "{dir}\\CATALOG.NVKDATA")
                   + trace("[LOADPROF] Exe File Name = ", "{exe}")
                   + trace("[LOADPROF] User Profile Name = ", "{dir}\\norvella.ini")
                   + trace("[EXECPROG] Exec Program Command Line = ", "{dir}\\CATALOG.NVKDATA")
                   + shell_parameters_trace("{dir}\\CATALOG.NVKDATA", "", "{dir}")
                   + launch("{dir}\\CATALOG.NVKDATA", "", "{dir}", 31)
                   + box(48, text_1049("{dir}\\CATALOG.NVKDATA", 31))
                   + trace("[EXECPROG] No Association in the Registry ", "(31)")
                   + EXIT),
    },
    {
        "name": "start_with_parameters_and_directory",
        "files": {"bin\\{installer}": RECORDER},
        # The installer command line in quotes: "\\" for each backslash and
        # \" for each quote of {dir}\bin\{installer} PARAMETERS.
        "command": (r'/i"{qdir}\\bin\\{installer} first \"two words\" back\\slash \"\" '
                    r'trailing\\ 表\"x y\" \\\"q\\\""'),
        "environment": UNATTENDED,
        "events": launch("{dir}\\bin\\{installer}", PARAMETERS, "{dir}\\bin", STARTED) + EXIT,
        "record": {"directory": "{dir}\\bin", "arguments": ARGUMENTS},
    },
    {
        "name": "character_without_code_page_932_form",
        # U+00A5 would become a backslash by best fit: refused instead.
        "command": '/i"{installer} \u00a5"',
        "environment": UNATTENDED,
        "events": box(48, TEXT_1025) + EXIT,
    },
]
