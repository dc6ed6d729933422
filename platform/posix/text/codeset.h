// The encoding of native texts, by name, for the conversions at the edge.
//
// The locale's encoding is learnt only when it is first asked for: setting
// the locale from the environment reads the locale's files and costs a run
// more than all the rest of its work, and plain ASCII, the same bytes in
// every encoding, never needs it. So a run whose texts are all ASCII never
// sets the locale at all.
#pragma once

#include <optional>
#include <string>

namespace posix {

class Codeset {
 public:
  // An encoding named outright ("UTF-8", "EUC-JP").
  Codeset(const char* name) : name_(name) {}             // NOLINT(google-explicit-constructor)
  Codeset(std::string name) : name_(std::move(name)) {}  // NOLINT(google-explicit-constructor)

  // The locale's encoding: the first Name() sets the locale from the
  // environment (setlocale(LC_ALL, "")) and asks for its codeset. A code set
  // of plain ASCII (the C and POSIX locales) is taken as UTF-8.
  static Codeset OfLocale() { return Codeset(); }

  const char* Name() const;
  bool IsUtf8() const;

 private:
  Codeset() = default;
  mutable std::optional<std::string> name_;
};

}  // namespace posix
