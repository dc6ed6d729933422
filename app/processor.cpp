#include "app/processor.h"

#include "memory/exceptions.h"

std::int16_t Processor::Initialize() {
  try {
    if (settings.userProfile.Initialize() == 0) return 0;
  } catch (CException&) {
    settings.userProfile.Reset();
    throw;
  }
  // Set only after success, so Prepare runs Initialize again after a failure.
  initialized = 1;
  return 1;
}

void Processor::Reset() {
  settings.installerCommandLine.Empty();
  settings.userProfile.Reset();
}

std::int16_t Processor::Prepare() { return initialized == 0 ? Initialize() : 1; }

std::int16_t Processor::Process() {
  if (!settings.installerCommandLine.IsEmpty()) ExecProgram(settings.installerCommandLine);
  return 1;
}
