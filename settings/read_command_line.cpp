// The command-line stage: the switches z, u and i into the run settings.

#include "app/message_reporter.h"
#include "app/processor.h"
#include "cmdline/switch_parser.h"
#include "framework/resource_text.h"
#include "memory/exceptions.h"
#include "res/string_ids.h"
#include "settings/trace_prefixes.h"

std::int16_t Processor::ReadCommandLine(const Text& commandLine) {
  MessageReporter reporter;
  if (commandLine.GetLength() == 0) {
    reporter.Warn(message_id::kUsedAlone, box_type::kExclamation, 0);
    return 0;
  }

  SwitchParser parser;
  Text& profileName = settings.userProfile.fileName;
  try {
    parser.Setup(commandLine.GetString(), kRunSwitchTable, run_switch::kCount);

    // Only a bare /z turns trace on: /zX does not.
    settings.traceFlag = parser.TestSwitch(run_switch::kTrace, 1);
    if (settings.traceFlag != 0) {
      reporter.TraceValue(trace_prefix::kCommandLine, parser.CommandLineText());
    }

    parser.GetSwitchValue(run_switch::kUserProfile, profileName);
    // Shown before the default stands in, so a missing name is visible.
    if (settings.traceFlag != 0) reporter.TraceValue(trace_prefix::kUserProfileName, profileName);
    if (profileName.IsEmpty()) LoadStringText(profileName, run_string::kDefaultProfileName);

    parser.GetSwitchValue(run_switch::kInstaller, settings.installerCommandLine);
    if (settings.traceFlag != 0) {
      reporter.TraceValue(trace_prefix::kInstallerCommandLine, settings.installerCommandLine);
    }
    return 1;
  } catch (CException&) {
    // The parser is released as the stack unwinds; the settings it was
    // filling are emptied here.
    settings.userProfile.Reset();
    settings.installerCommandLine.Empty();
    throw;
  }
}
