// The application object. It has no window and runs no message loop: its
// instance initialisation performs the whole run and answers 0, so that the
// framework ends the program at once with exit code 0.
#pragma once

#include <cstdint>

#include "framework/winapp.h"

class NvKeyCtlApp : public CWinApp {
 public:
  NvKeyCtlApp() = default;
  ~NvKeyCtlApp() override = default;

  // The run: the guard, then the stages; always 0.
  std::int16_t InitInstance() override;
};

// The one application object (constructed statically).
NvKeyCtlApp& TheApplication();
