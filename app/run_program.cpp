#include "app/run_program.h"

#include "app/application.h"
#include "platform/automation.h"

int RunProgram(SystemPlatform& system) {
  AutomatedPlatform platform(system);
  InstallPlatform(&platform);
  TheApplication();  // the statically constructed application object
  const int code = RunApplication();
  platform.RecordExit(code);
  InstallPlatform(nullptr);
  return code;
}
