// The C library functions that only rare paths of a run call (writing a
// profile, a box, a document, a sound, a thread, a child given descriptors of
// its own, an error's text, an end by
// abort, a folder searched for a name, the
// set-up of a display's connection, an exception's memory and the search of
// its frames): the
// program's calls to each NAME are linked to __wrap_NAME here (the linker's
// --wrap, platform/posix/CMakeLists.txt takes the names from this file),
// which finds NAME by dlsym at the call. The loader then binds none of them
// at start, where it binds every function the program imports (-z now) and
// each costs a symbol lookup, in every run. dlsym searches as the loader
// does (RTLD_DEFAULT: the program, then preloaded libraries, then the C
// library), so a preloaded definition still takes the call. Nothing is kept
// between calls: no writable function pointer. Functions that a child calls
// between its fork and its exec, or a signal handler, are bound as usual.
#include <dirent.h>
#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <link.h>
#include <locale.h>
#include <netdb.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

template <typename Function>
Function Resolve(const char* name) noexcept {
  void* const address = dlsym(RTLD_DEFAULT, name);
  if (address == nullptr) __builtin_trap();
  Function function;
  memcpy(&function, &address, sizeof function);
  return function;
}

}  // namespace

// The C library's NAME, looked up now.
#define LATE(name) Resolve<decltype(&::name)>(#name)

extern "C" {

[[noreturn]] void __wrap_abort() {
  LATE(abort)();
  __builtin_trap();
}
int __wrap_accept4(int socket, struct sockaddr* address, socklen_t* length, int flags) {
  return LATE(accept4)(socket, address, length, flags);
}
int __wrap_bind(int socket, const struct sockaddr* address, socklen_t length) {
  return LATE(bind)(socket, address, length);
}
int __wrap__dl_find_object(void* address, struct dl_find_object* result) {
  return LATE(_dl_find_object)(address, result);
}
size_t __wrap_confstr(int name, char* buffer, size_t length) {
  return LATE(confstr)(name, buffer, length);
}
int __wrap_closedir(DIR* folder) { return LATE(closedir)(folder); }
int __wrap_connect(int socket, const struct sockaddr* address, socklen_t length) {
  return LATE(connect)(socket, address, length);
}
void* __wrap_dlopen(const char* file, int mode) { return LATE(dlopen)(file, mode); }
int __wrap_dup(int descriptor) { return LATE(dup)(descriptor); }
int __wrap_fchmod(int descriptor, mode_t mode) { return LATE(fchmod)(descriptor, mode); }
int __wrap_fchown(int descriptor, uid_t owner, gid_t group) {
  return LATE(fchown)(descriptor, owner, group);
}
DIR* __wrap_fdopendir(int descriptor) { return LATE(fdopendir)(descriptor); }
void __wrap_freeaddrinfo(struct addrinfo* list) { LATE(freeaddrinfo)(list); }
int __wrap_fputc(int character, FILE* stream) { return LATE(fputc)(character, stream); }
int __wrap_fputs(const char* text, FILE* stream) { return LATE(fputs)(text, stream); }
int __wrap_fstatat(int folder, const char* path, struct stat* status, int flags) {
  return LATE(fstatat)(folder, path, status, flags);
}
int __wrap_fsync(int descriptor) { return LATE(fsync)(descriptor); }
size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  return LATE(fwrite)(data, size, count, stream);
}
int __wrap_getaddrinfo(const char* host, const char* service, const struct addrinfo* hints,
                       struct addrinfo** list) {
  return LATE(getaddrinfo)(host, service, hints, list);
}
char* __wrap_getcwd(char* buffer, size_t size) { return LATE(getcwd)(buffer, size); }
gid_t __wrap_getegid() { return LATE(getegid)(); }
int __wrap_gethostname(char* name, size_t length) { return LATE(gethostname)(name, length); }
int __wrap_getpwuid_r(uid_t user, struct passwd* entry, char* buffer, size_t size,
                      struct passwd** result) {
  return LATE(getpwuid_r)(user, entry, buffer, size, result);
}
int __wrap_getsockopt(int socket, int level, int option, void* value, socklen_t* length) {
  return LATE(getsockopt)(socket, level, option, value, length);
}
char* __wrap_gettext(const char* message) { return LATE(gettext)(message); }
uid_t __wrap_getuid() { return LATE(getuid)(); }
size_t __wrap_iconv(iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  return LATE(iconv)(converter, in, inLeft, out, outLeft);
}
int __wrap_iconv_close(iconv_t converter) { return LATE(iconv_close)(converter); }
iconv_t __wrap_iconv_open(const char* to, const char* from) { return LATE(iconv_open)(to, from); }
int __wrap_isatty(int descriptor) { return LATE(isatty)(descriptor); }
int __wrap_listen(int socket, int backlog) { return LATE(listen)(socket, backlog); }
int __wrap_mkdir(const char* path, mode_t mode) { return LATE(mkdir)(path, mode); }
int __wrap_nanosleep(const struct timespec* duration, struct timespec* left) {
  return LATE(nanosleep)(duration, left);
}
char* __wrap_nl_langinfo(nl_item item) { return LATE(nl_langinfo)(item); }
DIR* __wrap_opendir(const char* path) { return LATE(opendir)(path); }
int __wrap_pipe2(int ends[2], int flags) { return LATE(pipe2)(ends, flags); }
int __wrap_posix_spawn_file_actions_addchdir_np(posix_spawn_file_actions_t* actions,
                                                const char* path) {
  return LATE(posix_spawn_file_actions_addchdir_np)(actions, path);
}
int __wrap_posix_spawn_file_actions_addclose(posix_spawn_file_actions_t* actions, int descriptor) {
  return LATE(posix_spawn_file_actions_addclose)(actions, descriptor);
}
int __wrap_posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t* actions, int descriptor,
                                            int number) {
  return LATE(posix_spawn_file_actions_adddup2)(actions, descriptor, number);
}
int __wrap_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                  clockid_t clock, const struct timespec* until) {
  return LATE(pthread_cond_clockwait)(condition, mutex, clock, until);
}
int __wrap_pthread_cond_destroy(pthread_cond_t* condition) {
  return LATE(pthread_cond_destroy)(condition);
}
int __wrap_pthread_cond_signal(pthread_cond_t* condition) {
  return LATE(pthread_cond_signal)(condition);
}
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument) {
  return LATE(pthread_create)(thread, attributes, start, argument);
}
int __wrap_pthread_detach(pthread_t thread) { return LATE(pthread_detach)(thread); }
int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) { return LATE(pthread_mutex_lock)(mutex); }
int __wrap_pthread_mutex_unlock(pthread_mutex_t* mutex) {
  return LATE(pthread_mutex_unlock)(mutex);
}
int __wrap_pthread_once(pthread_once_t* once, void (*routine)()) {
  return LATE(pthread_once)(once, routine);
}
void* __wrap_realloc(void* block, size_t size) { return LATE(realloc)(block, size); }
char* __wrap_realpath(const char* path, char* resolved) { return LATE(realpath)(path, resolved); }
int __wrap_rename(const char* from, const char* to) { return LATE(rename)(from, to); }
void __wrap_rewinddir(DIR* folder) { LATE(rewinddir)(folder); }
char* __wrap_setlocale(int category, const char* locale) {
  return LATE(setlocale)(category, locale);
}
int __wrap_shutdown(int socket, int how) { return LATE(shutdown)(socket, how); }
int __wrap_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = LATE(vsnprintf)(buffer, size, format, arguments);
  va_end(arguments);
  return written;
}
int __wrap_setsockopt(int socket, int level, int option, const void* value, socklen_t length) {
  return LATE(setsockopt)(socket, level, option, value, length);
}
int __wrap_socket(int domain, int type, int protocol) {
  return LATE(socket)(domain, type, protocol);
}
int __wrap_socketpair(int domain, int type, int protocol, int ends[2]) {
  return LATE(socketpair)(domain, type, protocol, ends);
}
int __wrap_sprintf(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = LATE(vsprintf)(buffer, format, arguments);
  va_end(arguments);
  return written;
}
int __wrap_strcasecmp(const char* left, const char* right) { return LATE(strcasecmp)(left, right); }
int __wrap_strcmp(const char* left, const char* right) { return LATE(strcmp)(left, right); }
char* __wrap_strerror(int number) { return LATE(strerror)(number); }
int __wrap_strncmp(const char* left, const char* right, size_t length) {
  return LATE(strncmp)(left, right, length);
}
char* __wrap_strncpy(char* to, const char* from, size_t length) {
  return LATE(strncpy)(to, from, length);
}
long __wrap_sysconf(int name) { return LATE(sysconf)(name); }
int __wrap_unlink(const char* path) { return LATE(unlink)(path); }
int __wrap_unlinkat(int folder, const char* path, int flags) {
  return LATE(unlinkat)(folder, path, flags);
}
int __wrap_unsetenv(const char* name) { return LATE(unsetenv)(name); }
ssize_t __wrap_writev(int descriptor, const struct iovec* parts, int count) {
  return LATE(writev)(descriptor, parts, count);
}

}  // extern "C"
