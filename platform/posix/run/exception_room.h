// Room for the exception that reports memory exhaustion. Throwing
// std::bad_alloc itself needs a little memory; where none is left at all (an
// address-space limit just above what the program's loading needs), the
// runtime would end the process at the throw instead. A block kept from the
// start is given back the first time an allocation fails, just before the
// failure is raised, so that it can be raised and reported.
#pragma once

namespace posix {

// Keeps the block and installs the handler that gives it back; false when
// even the block could not be had (memory has run out already).
bool KeepRoomForOutOfMemory() noexcept;

}  // namespace posix
