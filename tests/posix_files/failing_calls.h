// A table of system calls for a test that fails one call: every call through
// posix_files::Calls() goes on to the system's own function and is counted,
// over all entries in the order they are made, except the one whose number
// is given, which fails as the system fails such a call (see kErrors in
// failing_calls.cpp) without being made.
#pragma once

#include <string>
#include <vector>

namespace failing_calls {

// While it lives the table is replaced; the system's own comes back when it
// goes. Only one lives at a time.
class FailingCalls {
 public:
  // `failing` counts from 1; 0 fails none.
  explicit FailingCalls(int failing);
  ~FailingCalls();
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;

  // The calls made so far, by name, the failed one among them. A close of a
  // descriptor that was opened for reading only is "close (read)".
  const std::vector<std::string>& Made() const;
  // The name of the call that failed, or empty when fewer calls were made.
  std::string Failed() const;
  // The error number it failed with.
  int Error() const;
};

}  // namespace failing_calls
