// Access to one profile in the Windows INI format: a private profile file
// named by `fileName`, or the system profile when `useSystemProfile` is set.
// Every operation goes straight to the platform's profile functions; nothing
// is cached. Failures are results (0), never messages.
#pragma once

#include <cstdint>

#include "framework/text.h"

class ProfileAccessor {
 public:
  ProfileAccessor() = default;
  ProfileAccessor(const ProfileAccessor&) = delete;
  ProfileAccessor& operator=(const ProfileAccessor&) = delete;
  virtual ~ProfileAccessor() = default;

  // Nothing to prepare; always 1.
  virtual std::int16_t Initialize();
  // Empties `fileName`.
  virtual void Reset();

  // `value` := the entry's text, or `defaultText` when the entry is absent;
  // 1 only when that text is not empty.
  std::int16_t ReadString(const Text& section, const Text& entry, const Text& defaultText,
                          Text& value);
  // The entry read as an integer by the platform (`defaultValue` when it is
  // absent); 0 when a guard fails.
  std::int16_t ReadInt(const Text& section, const Text& entry, std::int16_t defaultValue);
  // Writes `value` as the entry's text; the platform's result.
  std::int16_t WriteString(const Text& section, const Text& entry, const Text& value);
  // Removes the entry; the platform's result.
  std::int16_t DeleteEntry(const Text& section, const Text& entry);

  std::int16_t useSystemProfile = 0;
  Text fileName;
  std::int16_t bufferSize = 256;

 private:
  // The three guards: a usable accessor, a section and an entry.
  bool Usable(const Text& section, const Text& entry) const;
};
