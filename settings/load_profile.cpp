// The profile stage: the program's own path, the user profile's full name
// and the trace entry of that profile.

#include "app/message_reporter.h"
#include "app/processor.h"
#include "framework/resource_text.h"
#include "memory/exceptions.h"
#include "settings/trace_prefixes.h"
#include "util/path_helper.h"
#include "util/text_helper.h"

std::int16_t Processor::LoadProfile() {
  MessageReporter reporter;
  PathHelper modulePath;
  TextHelper nameHelper;
  Text moduleDirectory;
  Text moduleDrive;
  Text section;
  Text entry;
  Text& profileName = settings.userProfile.fileName;
  try {
    // On failure the path is empty, and so are the directory and drive.
    modulePath.GetModulePath(0);
    if (settings.traceFlag != 0) reporter.TraceValue(trace_prefix::kExeFileName, modulePath);

    modulePath.SetPathPart(Text(), path_part::kFileName);
    moduleDirectory = modulePath;  // drive and directory, ending in "\"
    modulePath.SetPathPart(Text(), path_part::kDirectory);
    moduleDrive = modulePath;  // the drive alone, "C:"

    // A name from the root gets the program's drive; a name without any
    // drive gets the program's directory; a name with a drive stays.
    nameHelper.SetText(profileName);
    if (nameHelper.FindChar("\\", 0, -1) == 0) {
      profileName = moduleDrive + profileName;
    } else if (profileName.Find(":") < 0) {
      profileName = moduleDirectory + profileName;
    }

    // The command line comes first: the profile is asked only when it did
    // not turn trace on.
    if (settings.traceFlag == 0) {
      LoadStringText(section, run_string::kSettingsSection);
      LoadStringText(entry, run_string::kTraceEntry);
      if (settings.userProfile.ReadInt(section, entry, 0) != 0) settings.traceFlag = 1;
    }
    if (settings.traceFlag != 0) {
      reporter.TraceValue(trace_prefix::kResolvedProfileName, profileName);
    }
    return 1;
  } catch (CException&) {
    // The stage's own texts are released as the stack unwinds; the settings
    // it was filling are emptied here.
    settings.userProfile.Reset();
    settings.installerCommandLine.Empty();
    throw;
  }
}
