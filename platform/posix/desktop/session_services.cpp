#include "platform/posix/desktop/session_services.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace desktop {
namespace {

// An address of a transport no bus library knows: connecting fails at once,
// and nothing is launched to answer it.
constexpr const char* kNoBus = "DBUS_SESSION_BUS_ADDRESS=disabled:";
// GTK loads no accessibility bridge, which would look for the bus.
constexpr const char* kNoBridge = "NO_AT_BRIDGE=1";

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

bool SessionBusRuns() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat status {};
  return stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

std::vector<std::string> DesktopProgramEnvironment(const char* const* environment,
                                                   const std::vector<std::string>& overrides) {
  std::vector<std::string> added = overrides;
  if (!SessionBusRuns()) {
    added.emplace_back(kNoBus);
    added.emplace_back(kNoBridge);
  }
  std::vector<std::string> result;
  for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    bool replaced = false;
    for (const std::string& variable : added) replaced = replaced || NameOf(variable) == name;
    if (!replaced) result.emplace_back(*entry);
  }
  result.insert(result.end(), added.begin(), added.end());
  return result;
}

}  // namespace desktop
