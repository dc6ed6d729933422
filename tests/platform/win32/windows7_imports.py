#!/usr/bin/env python3
"""The Windows program runs on Windows 7 and later: every function it imports
is on the list below, its headers ask for no newer system, and its manifest
names the processor it is built for; the version of the manifest and of the
headers' image is the project's.

    windows7_imports.py OBJDUMP PROGRAM.exe ARCHITECTURE VERSION

ARCHITECTURE is the manifest's processorArchitecture (amd64 or x86), VERSION
the project's version. A new import fails here until it is checked and
added: a function that Windows 7 lacks (GetDpiForWindow, of Windows 10, for
example) must be looked up at run time instead.
"""

import re
import subprocess
import sys
import unittest

# What the 64-bit and 32-bit programs import, by DLL: each function is in
# Windows 7 (the newest, GetTickCount64, came with Vista). The C runtime is
# the system's msvcrt.dll, which every Windows since 2000 carries.
WINDOWS_7 = {
    "GDI32.dll": """CreateSolidBrush DeleteObject SetBkColor SetTextColor""",
    "KERNEL32.dll": """
        AddVectoredExceptionHandler CloseHandle CreateEventA CreateFileW CreateMutexW
        CreateSemaphoreA DeleteCriticalSection DuplicateHandle EnterCriticalSection
        FlushFileBuffers FreeLibrary GetCommandLineW GetConsoleMode GetCurrentProcess
        GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetEnvironmentVariableW
        GetFileAttributesW
        GetHandleInformation GetLastError GetLongPathNameW GetModuleFileNameW
        GetModuleHandleA GetModuleHandleW GetPrivateProfileIntW GetPrivateProfileStringW
        GetProcAddress GetProcessAffinityMask GetProfileIntW GetProfileStringW
        GetStartupInfoW GetStdHandle GetSystemTimeAsFileTime GetThreadContext
        GetThreadPriority GetTickCount64 InitializeCriticalSection IsDBCSLeadByteEx
        IsDebuggerPresent LeaveCriticalSection LoadLibraryA LoadLibraryW
        MultiByteToWideChar OpenProcess OutputDebugStringA RaiseException ReadConsoleW
        ReadFile ReleaseSemaphore RemoveVectoredExceptionHandler ResetEvent ResumeThread
        RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind
        SetErrorMode SetEvent SetLastError SetProcessAffinityMask SetThreadContext
        SetThreadPriority SetUnhandledExceptionFilter Sleep SuspendThread TlsAlloc
        TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery
        WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte WriteConsoleW
        WriteFile WritePrivateProfileStringW WriteProfileStringW __C_specific_handler
        lstrcmpW""",
    "SHELL32.dll": """ShellExecuteW""",
    "USER32.dll": """
        BringWindowToTop CallNextHookEx CallWindowProcW CharLowerBuffW DefWindowProcW
        FillRect FindWindowW GetClassNameW GetClientRect GetLastActivePopup IsIconic
        LoadStringW MessageBeep MessageBoxW PostQuitMessage SetWindowLongPtrW
        SetForegroundWindow SetWindowLongW SetWindowsHookExW ShowWindow
        UnhookWindowsHookEx""",
    "ole32.dll": """CoInitializeEx CoUninitialize""",
    "msvcrt.dll": """
        ___lc_codepage_func ___mb_cur_max_func __iob_func __mb_cur_max __p__commode
        __p__fmode __p__wcmdln __set_app_type __setusermatherr __wgetmainargs __winitenv
        _amsg_exit _beginthreadex _cexit _close _commode _endthreadex _errno _fmode
        _initterm _iob _onexit _read _setjmp _setjmp3 _strdup _ultoa _wcmdln _wgetenv
        abort atoi calloc exit fprintf fputc fputs fputwc free fwprintf fwrite localeconv
        longjmp malloc memchr memcmp memcpy memmove memset printf realloc setlocale signal
        strchr strcmp strerror strlen strncmp strncpy vfprintf wcslen wcsrchr""",
}
ALLOWED = {dll.lower(): set(names.split()) for dll, names in WINDOWS_7.items()}
# Windows 7 is version 6.1 of the system.
WINDOWS_7_VERSION = (6, 1)

OBJDUMP, PROGRAM, ARCHITECTURE, VERSION = (sys.argv[1:5] + [""] * 4)[:4]


def imports(headers):
    """(DLL, function) for every function imported by name."""
    found = []
    dll = None
    for line in headers.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1)
        elif dll and not line.strip():
            dll = None
        elif dll and re.match(r"\t[0-9a-f]+\t", line):
            found.append((dll, line.split()[-1]))
    return found


@unittest.skipUnless(PROGRAM, "usage: windows7_imports.py OBJDUMP PROGRAM ARCHITECTURE VERSION")
class Windows7Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run([OBJDUMP, "-p", PROGRAM], check=True, capture_output=True,
                                     text=True).stdout

    def test_every_import_is_in_windows_7(self):
        found = imports(self.headers)
        self.assertTrue(found, "no imports read")
        newer = [f"{dll}!{name}" for dll, name in found
                 if name not in ALLOWED.get(dll.lower(), set())]
        self.assertEqual(newer, [], "imports not known to be in Windows 7")

    def test_the_headers_ask_for_no_newer_system(self):
        for field in ("OSystem", "Subsystem"):
            major = int(re.search(rf"Major{field}Version\s+(\d+)", self.headers).group(1))
            minor = int(re.search(rf"Minor{field}Version\s+(\d+)", self.headers).group(1))
            self.assertLessEqual((major, minor), WINDOWS_7_VERSION, field)

    def test_the_manifest_names_the_programs_processor_and_version(self):
        magic = {"amd64": "PE32+", "x86": "PE32"}[ARCHITECTURE]
        self.assertEqual(re.search(r"Magic\s+\S+\s+\((\S+)\)", self.headers).group(1), magic)
        with open(PROGRAM, "rb") as program:
            content = program.read()
        identity = re.search(rb'<assemblyIdentity type="win32" name="Norvella.NVKeyCtl"'
                             rb'\s+version="([^"]*)"\s+processorArchitecture="([^"]*)"', content)
        self.assertIsNotNone(identity, "no manifest")
        self.assertEqual(identity.group(1).decode(), VERSION + ".0")
        self.assertEqual(identity.group(2).decode(), ARCHITECTURE)

    def test_the_image_version_is_the_projects(self):
        major = int(re.search(r"MajorImageVersion\s+(\d+)", self.headers).group(1))
        minor = int(re.search(r"MinorImageVersion\s+(\d+)", self.headers).group(1))
        self.assertEqual(f"{major}.{minor}", ".".join(VERSION.split(".")[:2]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
