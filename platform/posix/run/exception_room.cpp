#include "platform/posix/run/exception_room.h"

#include <cstdlib>
#include <new>

namespace posix {
namespace {

constexpr std::size_t kRoomBytes = 64 * 1024;

// Freed at the exit too, so that a run that never needed it leaves nothing.
struct Room {
  void* block = nullptr;
  ~Room() { std::free(block); }
} room;

void GiveBackRoom() {
  std::free(room.block);
  room.block = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool KeepRoomForOutOfMemory() noexcept {
  room.block = std::malloc(kRoomBytes);
  if (room.block == nullptr) return false;
  std::set_new_handler(GiveBackRoom);
  return true;
}

}  // namespace posix
