// Memory that runs out on the test's word: while a FailingAllocations is in
// scope, every operator new of the test program throws std::bad_alloc
// (failing_allocation.cpp replaces the program's operator new).
#pragma once

namespace failing_allocation {

extern bool failing;

class Scope {
 public:
  Scope() { failing = true; }
  ~Scope() { failing = false; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace failing_allocation
