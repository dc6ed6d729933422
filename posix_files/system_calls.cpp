#include "posix_files/system_calls.h"

#include <unistd.h>

#include <cstdio>

namespace posix_files {
namespace {

constexpr SystemCalls kSystemsOwn{
    .open = ::open,
    .write = ::write,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .rename = ::rename,
    .stat = ::stat,
    .access = ::access,
    .posix_spawn = ::posix_spawn,
    .socket = ::socket,
    .connect = ::connect,
    .poll = ::poll,
    .send = ::send,
    .recv = ::recv,
    .recvmsg = ::recvmsg,
};

SystemCalls calls = kSystemsOwn;

}  // namespace

SystemCalls& Calls() { return calls; }
const SystemCalls& SystemsOwnCalls() { return kSystemsOwn; }

}  // namespace posix_files
