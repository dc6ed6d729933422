// The environment of the programs this one runs for itself (the box helper,
// the sound player). Their toolkit, finding no session bus, would launch one
// (and with it an accessibility bus) that outlives the run; where none
// runs, they are told that there is none instead.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// True when a session bus can be reached: DBUS_SESSION_BUS_ADDRESS names
// one, or the user's runtime folder holds the bus socket.
bool SessionBusRuns();

// `environment` (NAME=value entries, as environ holds them) with `overrides`
// in place of the entries of their names and, where no session bus runs, a
// bus address that reaches nothing and no accessibility bridge.
std::vector<std::string> DesktopProgramEnvironment(const char* const* environment,
                                                   const std::vector<std::string>& overrides);

}  // namespace desktop
