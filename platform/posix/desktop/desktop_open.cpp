#include "platform/posix/desktop/desktop_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/desktop/gio_library.h"
#include "platform/posix/process/child_process.h"

namespace desktop {
namespace {

// Runs in the child between fork and exec: a session of its own, the
// signals at their defaults, the default directory.
void PrepareChild(gpointer directory) {
  setsid();
  process::RestoreDefaultSignals();
  if (directory != nullptr && chdir(static_cast<const char*>(directory)) != 0) _exit(127);
}

OpenOutcome ForSpawnError(int code) {
  switch (code) {
    case G_SPAWN_ERROR_NOENT:
      return OpenOutcome::fileNotFound;
    case G_SPAWN_ERROR_CHDIR:
    case G_SPAWN_ERROR_NOTDIR:
    case G_SPAWN_ERROR_NAMETOOLONG:
    case G_SPAWN_ERROR_LOOP:
      return OpenOutcome::pathNotFound;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_ISDIR:
      return OpenOutcome::accessDenied;
    case G_SPAWN_ERROR_FORK:
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
    case G_SPAWN_ERROR_MFILE:
    case G_SPAWN_ERROR_NFILE:
      return OpenOutcome::outOfMemory;
    case G_SPAWN_ERROR_NOEXEC:
    case G_SPAWN_ERROR_LIBBAD:
      return OpenOutcome::badFormat;
    case G_SPAWN_ERROR_TXTBUSY:
      return OpenOutcome::sharingViolation;
    default:
      return OpenOutcome::associationIncomplete;
  }
}

// As long as the child may take to answer: GIO asks the session bus to
// activate a program that says it is started so, and the bus answers within
// its own time-out of 25 s.
constexpr int kAnswerMilliseconds = 30000;

// Opens the file with GIO, in this process.
OpenOutcome OpenHere(const std::string& path, const std::string& directory,
                     const std::string& programPath) {
  const GioLibrary* gio = LoadOnce<GioLibrary>();
  if (gio == nullptr) return OpenOutcome::noAssociation;

  GFile* file = gio->g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  GFileInfo* info = gio->g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (info == nullptr) {
    if (error != nullptr) gio->g_error_free(error);
    gio->g_object_unref(file);
    return OpenOutcome::fileNotFound;
  }
  const char* type = gio->g_file_info_get_content_type(info);
  GAppInfo* program = type != nullptr ? gio->g_app_info_get_default_for_type(type, FALSE) : nullptr;
  gio->g_object_unref(info);
  if (program == nullptr) {
    gio->g_object_unref(file);
    return OpenOutcome::noAssociation;
  }

  OpenOutcome result = OpenOutcome::started;
  if (gio->g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(program),
                                      gio->g_desktop_app_info_get_type()) == 0) {
    result = OpenOutcome::associationIncomplete;
  } else {
    char* uri = gio->g_file_get_uri(file);
    GList uris{};
    uris.data = uri;
    // The entry's program is looked for along the path given, the one the
    // started program gets: never along an empty or relative entry of this
    // process's PATH, which GLib would take for the working folder.
    GAppLaunchContext* context = gio->g_app_launch_context_new();
    gio->g_app_launch_context_setenv(context, "PATH", programPath.c_str());
    const auto spawnFlags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH_FROM_ENVP);
    gpointer childDirectory = directory.empty() ? nullptr : const_cast<char*>(directory.c_str());
    const gboolean launched = gio->g_desktop_app_info_launch_uris_as_manager(
        reinterpret_cast<GDesktopAppInfo*>(program), &uris, context, spawnFlags, PrepareChild,
        childDirectory, nullptr, nullptr, &error);
    gio->g_object_unref(context);
    if (launched == 0) {
      result = OpenOutcome::associationIncomplete;
      if (error != nullptr) {
        if (error->domain == gio->g_spawn_error_quark()) result = ForSpawnError(error->code);
        gio->g_error_free(error);
      }
    }
    gio->g_free(uri);
  }
  gio->g_object_unref(program);
  gio->g_object_unref(file);
  return result;
}

// The outcome the child wrote, waiting at most the answer time; a child
// that ended without one (GIO ends its process when it cannot make a
// thread) or did not answer in time could not complete the opening.
OpenOutcome ChildsAnswer(int from, pid_t child) {
  OpenOutcome outcome = OpenOutcome::associationIncomplete;
  pollfd ready{from, POLLIN, 0};
  int polled = 0;
  do {
    polled = poll(&ready, 1, kAnswerMilliseconds);
  } while (polled < 0 && errno == EINTR);
  unsigned char answer = 0;
  ssize_t got = -1;
  if (polled > 0) {
    do {
      got = read(from, &answer, 1);
    } while (got < 0 && errno == EINTR);
  }
  if (got == 1 && answer <= static_cast<unsigned char>(OpenOutcome::sharingViolation)) {
    outcome = static_cast<OpenOutcome>(answer);
  }
  if (got != 1) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace

OpenOutcome OpenWithAssociatedProgram(const std::string& path, const std::string& directory,
                                      const std::string& programPath) {
  // GIO is loaded into a child of the run, which answers how the opening
  // went: whatever the library does (it ends its process when it cannot
  // make a thread), the run goes on.
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return OpenOutcome::outOfMemory;
  process::Child opener;
  opener.function = [&] {
    close(channel[0]);
    const auto answer = static_cast<unsigned char>(OpenHere(path, directory, programPath));
    const ssize_t written = write(channel[1], &answer, 1);
    return written == 1 ? 0 : 1;
  };
  pid_t child = 0;
  const bool started = process::Start(opener, &child) == 0;
  close(channel[1]);
  const OpenOutcome outcome = started ? ChildsAnswer(channel[0], child) : OpenOutcome::outOfMemory;
  close(channel[0]);
  return outcome;
}

}  // namespace desktop
