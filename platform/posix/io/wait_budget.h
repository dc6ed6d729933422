// Time that a part of a run may spend waiting, in all: each wait is cut to
// what is left and takes what it spent. The window search of a run has one
// for every display and compositor it asks, so that one that answers each
// question slowly, though in time, cannot hold the run.
#pragma once

#include "platform/posix/io/monotonic_clock.h"

namespace io {

class WaitBudget {
 public:
  // The window search's, for a whole run.
  static constexpr long long kWindowSearchMilliseconds = 5000;

  explicit WaitBudget(long long milliseconds) : left_(milliseconds) {}

  long long Left() const { return left_; }
  bool Spent() const { return left_ <= 0; }
  // The earlier of `deadline` and the end of what is left, counted from `now`.
  long long Cut(long long deadline, long long now) const {
    return deadline < now + left_ ? deadline : now + left_;
  }
  // Takes the time from `start` to now.
  void SpendSince(long long start) {
    const long long spent = MonotonicMilliseconds() - start;
    if (spent > 0) left_ = spent < left_ ? left_ - spent : 0;
  }

 private:
  long long left_;
};

// The deadline `milliseconds` from now, cut to what `budget` has left (no
// budget: the milliseconds alone).
inline long long DeadlineAfter(long long milliseconds, const WaitBudget* budget) {
  const long long now = MonotonicMilliseconds();
  const long long deadline = now + milliseconds;
  return budget != nullptr ? budget->Cut(deadline, now) : deadline;
}

}  // namespace io
