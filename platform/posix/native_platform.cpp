// PosixPlatform: start-up values, strings, the program's own file and the
// instance lock.
#include "platform/posix/native_platform.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "cp932/cp932.h"
#include "platform/posix/command_line.h"
#include "platform/posix/cp932_text.h"
#include "platform/posix/paths/module_path.h"
#include "platform/posix/string_loading.h"

namespace {
constexpr const char* kFallbackLockParent = "/tmp";
}  // namespace

bool PosixPlatform::IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

PosixPlatform::PosixPlatform(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  commandLine_ = posix::CommandLineText(arguments, codeset_);

  const std::optional<std::string> executable = posix::ExecutableRealPath();
  if (executable) {
    executable_ = *executable;
    try {
      modulePath_ = posix::DosModulePath(*executable, codeset_);
    } catch (posix::NoConverter&) {
      // A failure, not an unknown path: the run's frame reports it when the
      // path is asked for.
      moduleUnconvertible_ = true;
    }
    // The lock is taken at once and held until the process ends. Where no
    // safe place for it can be had, no previous instance can be told.
    if (const auto directory =
            posix::LockDirectory(std::getenv("XDG_RUNTIME_DIR"), kFallbackLockParent)) {
      lockPath_ = *directory + "/" + posix::LockFileName(*executable);
      const auto outcome = lock_.Acquire(lockPath_);
      kwin_.SetScriptFolder(*directory);
      previousInstance_ = outcome == posix::InstanceLock::Outcome::heldElsewhere;
    }
  }
}

PosixPlatform::~PosixPlatform() = default;

bool PosixPlatform::IsLeadByte(unsigned char byte) { return cp932::IsLeadByte(byte); }

int PosixPlatform::LoadString(std::uint16_t id, char* buffer, int size) {
  return posix::LoadTableString(id, buffer, size);
}

int PosixPlatform::GetModuleFileName(std::uint16_t module, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  // This program has one module, its own file.
  if (module != 0) return 0;
  if (moduleUnconvertible_) throw posix::NoConverter();
  if (!modulePath_) return 0;
  const std::size_t length = modulePath_->size();
  if (length + 1 > static_cast<std::size_t>(size)) return 0;  // never a cut path
  std::memcpy(buffer, modulePath_->c_str(), length + 1);
  return static_cast<int>(length);
}

std::uint16_t PosixPlatform::PreviousInstance() { return previousInstance_ ? 1 : 0; }

CommandLineStatus PosixPlatform::CommandLine(const char*& text) {
  if (!commandLine_) {
    text = "";
    return CommandLineStatus::unreadable;
  }
  text = commandLine_->c_str();
  return CommandLineStatus::held;
}

// POSIX shows no critical-error or file-open boxes of its own.
void PosixPlatform::SetErrorMode(std::uint16_t) {}

// There is no message queue: the run ends when the application returns.
void PosixPlatform::PostQuitMessage(int) {}
