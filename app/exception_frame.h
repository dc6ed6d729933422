// The exception frame of a run: the one place that tells the failures apart
// by class. Memory exhaustion (the framework's, or std::bad_alloc from below
// the program's own texts: the C++ library, the platform layer) is fatal
// kind 1; any other framework exception is kind 0. Other exceptions pass.
#pragma once

#include <cstdint>
#include <new>
#include <optional>

#include "app/fatal_texts.h"
#include "memory/exceptions.h"

// Runs `body`; answers the fatal kind of the failure that ended it, or
// nullopt when it ran to its end. The exception is gone when this answers,
// so that what it held is given back before the failure is reported.
template <typename Body>
std::optional<std::int16_t> FatalKindOfRun(Body&& body) {
  try {
    body();
    return std::nullopt;
  } catch (CMemoryException&) {
    return fatal_kind::kOutOfMemory;
  } catch (std::bad_alloc&) {
    return fatal_kind::kOutOfMemory;
  } catch (CException&) {
    return fatal_kind::kInternalError;
  }
}
