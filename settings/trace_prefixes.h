// The fixed prefixes of the trace boxes, each ending in a blank (or, for the
// shell's parameters, a colon), in the order in which they are shown. The
// tag in square brackets names the stage that traces.
#pragma once

namespace trace_prefix {
constexpr const char kCommandLine[] = "[CMDLINE] Command Line = ";
constexpr const char kUserProfileName[] = "[CMDLINE] User Profile Name = ";
constexpr const char kInstallerCommandLine[] = "[CMDLINE] Installer Command Line = ";
constexpr const char kExeFileName[] = "[LOADPROF] Exe File Name = ";
constexpr const char kResolvedProfileName[] = "[LOADPROF] User Profile Name = ";
constexpr const char kExecCommandLine[] = "[EXECPROG] Exec Program Command Line = ";
// Spelled as the catalog's maintainers have always seen it.
constexpr const char kShellParameters[] = "[EXECPROG] ShellExecute Paramters :";
constexpr const char kNoAssociation[] = "[EXECPROG] No Association in the Registry ";
}  // namespace trace_prefix
