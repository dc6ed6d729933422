#include "platform/posix/exception_room.h"

#include <cstdlib>
#include <new>

namespace posix {
namespace {

constexpr std::size_t kRoomBytes = 64 * 1024;
void* room = nullptr;

void GiveBackRoom() {
  std::free(room);
  room = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool KeepRoomForOutOfMemory() noexcept {
  room = std::malloc(kRoomBytes);
  if (room == nullptr) return false;
  std::set_new_handler(GiveBackRoom);
  return true;
}

}  // namespace posix
