// The processing object: the settings of one run and its stages, called in
// a fixed order (Prepare, ReadCommandLine, LoadProfile, Process), each only
// when the one before answered nonzero. A stage that answers 0 has already
// reported why. A stage passes framework exceptions on after emptying what
// it was filling; only the run reports them.
//
// The stages are virtual and call each other through the object, so that a
// derived class can replace one and the others follow it.
#pragma once

#include <cstdint>

#include "framework/text.h"
#include "settings/run_settings.h"

class Processor {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  virtual ~Processor() = default;

  // Prepares the members that need it and sets `initialized`; 1.
  virtual std::int16_t Initialize();
  // Empties the texts of the settings; trace and initialised flags stay.
  virtual void Reset();
  // First stage: Initialize unless already done.
  virtual std::int16_t Prepare();
  // Second stage: refuses an empty command line, then reads the switches.
  virtual std::int16_t ReadCommandLine(const Text& commandLine);
  // Third stage: the module path and the user profile.
  virtual std::int16_t LoadProfile();
  // Last stage: hands a non-empty installer command line to ExecProgram.
  virtual std::int16_t Process();
  // Starts a command line through the shell; 1 started, 0 refused (reported).
  virtual std::int16_t ExecProgram(const Text& commandLine);

  RunSettings settings;
  std::int16_t initialized = 0;
};
