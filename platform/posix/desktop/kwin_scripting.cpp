#include "platform/posix/desktop/kwin_scripting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/posix/desktop/dbus_library.h"
#include "platform/posix/desktop/session_services.h"
#include "platform/posix/io/monotonic_clock.h"

namespace desktop {
namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";
// The object the scripts report to, on this process's connection.
constexpr const char* kReportPath = "/org/nvkeyctl/Guard";
constexpr const char* kReportInterface = "org.nvkeyctl.Guard";
constexpr const char* kReportIntrospection =
    "<node><interface name='org.nvkeyctl.Guard'><method name='Report'>"
    "<arg type='s' name='text' direction='in'/></method></interface></node>";
// What is waited for the cancelled connection attempt to end.
constexpr int kCancelMilliseconds = 100;

const DbusLibrary* Gio() { return LoadOnce<DbusLibrary>(); }

GMainContext* AsContext(void* context) { return static_cast<GMainContext*>(context); }
GDBusConnection* AsConnection(void* connection) {
  return static_cast<GDBusConnection*>(connection);
}

// The context of the scripting's calls, the thread's default while it works,
// so that the report's call and the connection's end come to it.
class ContextInUse {
 public:
  explicit ContextInUse(void* context) : context_(AsContext(context)) {
    Gio()->g_main_context_push_thread_default(context_);
  }
  ~ContextInUse() { Gio()->g_main_context_pop_thread_default(context_); }

 private:
  GMainContext* context_;
};

gboolean Wake(gpointer) { return G_SOURCE_REMOVE; }

// Runs the context until `done()` or `milliseconds` have passed.
template <typename Done>
void IterateUntil(void* context, Done done, int milliseconds) {
  const DbusLibrary* gio = Gio();
  const long long deadline = io::MonotonicMilliseconds() + milliseconds;
  while (!done()) {
    const long long left = deadline - io::MonotonicMilliseconds();
    if (left <= 0) return;
    GSource* timer = gio->g_timeout_source_new(static_cast<guint>(left));
    gio->g_source_set_callback(timer, Wake, nullptr, nullptr);
    gio->g_source_attach(timer, AsContext(context));
    gio->g_main_context_iteration(AsContext(context), TRUE);
    gio->g_source_destroy(timer);
    gio->g_source_unref(timer);
  }
}

struct PendingConnection {
  bool done = false;
  GDBusConnection* connection = nullptr;
};

void Connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingConnection*>(data);
  GError* error = nullptr;
  pending->connection = Gio()->g_dbus_connection_new_for_address_finish(result, &error);
  if (error != nullptr) Gio()->g_error_free(error);
  pending->done = true;
}

void ReportCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  const DbusLibrary* gio = Gio();
  if (std::strcmp(method, "Report") == 0 &&
      std::strcmp(gio->g_variant_get_type_string(parameters), "(s)") == 0) {
    GVariant* text = gio->g_variant_get_child_value(parameters, 0);
    static_cast<KWinScripting*>(data)->Reported(gio->g_variant_get_string(text, nullptr));
    gio->g_variant_unref(text);
  }
  gio->g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kReportTable = {ReportCalled, nullptr, nullptr, {}};

// True when `name` can stand in a script's string literal as it is.
bool PlainName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    const bool plain = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') ||
                       (*c >= 'A' && *c <= 'Z') || *c == ':' || *c == '.' || *c == '_' || *c == '-';
    if (!plain) return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(file, text.data() + done, text.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  close(file);
  if (done == text.size()) return true;
  unlink(path.c_str());
  return false;
}

}  // namespace

void KWinScripting::Release() {
  const DbusLibrary* gio = Gio();
  if (connection_ != nullptr) {
    if (registration_ != 0) {
      gio->g_dbus_connection_unregister_object(AsConnection(connection_), registration_);
    }
    gio->g_object_unref(connection_);
  }
  gio->g_main_context_unref(AsContext(context_));
}

void KWinScripting::Lose() { lost_ = true; }

int KWinScripting::AnswerTime() const {
  if (budget_ == nullptr) return answerMilliseconds_;
  const long long left = budget_->Left();
  return left < answerMilliseconds_ ? static_cast<int>(left > 0 ? left : 0) : answerMilliseconds_;
}

bool KWinScripting::Connect() {
  if (tried_) return !lost_;
  tried_ = true;
  lost_ = true;
  // A session without a bus is not given one by the library (it would
  // launch one).
  if (!SessionBusRuns() || folder_.empty()) return false;
  const DbusLibrary* gio = Gio();
  if (gio == nullptr) return false;
  context_ = gio->g_main_context_new();
  ContextInUse inUse(context_);
  gchar* address = gio->g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return false;
  GCancellable* cancellable = gio->g_cancellable_new();
  // Heap-held: a connection attempt that does not end when cancelled still
  // has it to write to.
  auto* pending = new PendingConnection;
  gio->g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, Connected, pending);
  gio->g_free(address);
  const long long start = io::MonotonicMilliseconds();
  const auto connected = [pending] { return pending->done; };
  IterateUntil(context_, connected, AnswerTime());
  if (!pending->done) {
    gio->g_cancellable_cancel(cancellable);
    IterateUntil(context_, connected, kCancelMilliseconds);
  }
  if (budget_ != nullptr) budget_->SpendSince(start);
  gio->g_object_unref(cancellable);
  if (!pending->done) return false;  // left to the attempt, which may still end
  connection_ = pending->connection;
  delete pending;
  if (connection_ == nullptr ||
      !PlainName(gio->g_dbus_connection_get_unique_name(AsConnection(connection_)))) {
    return false;
  }
  GDBusNodeInfo* node = gio->g_dbus_node_info_new_for_xml(kReportIntrospection, nullptr);
  if (node == nullptr) return false;
  registration_ = gio->g_dbus_connection_register_object(
      AsConnection(connection_), kReportPath,
      gio->g_dbus_node_info_lookup_interface(node, kReportInterface), &kReportTable, this, nullptr,
      nullptr);
  gio->g_dbus_node_info_unref(node);
  lost_ = registration_ == 0;
  return !lost_;
}

void* KWinScripting::Call(const char* path, const char* interface, const char* method,
                          void* parameters, bool* unknownObject) {
  const DbusLibrary* gio = Gio();
  const int timeout = AnswerTime();
  if (timeout <= 0) {
    if (parameters != nullptr) gio->g_variant_unref(static_cast<GVariant*>(parameters));
    Lose();
    return nullptr;
  }
  GError* error = nullptr;
  const long long start = io::MonotonicMilliseconds();
  GVariant* reply = gio->g_dbus_connection_call_sync(
      AsConnection(connection_), kKWin, path, interface, method, static_cast<GVariant*>(parameters),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout, nullptr, &error);
  if (budget_ != nullptr) budget_->SpendSince(start);
  if (error != nullptr) {
    // The object of a script that is not where this Plasma puts it; any
    // other error (no KWin, a refusal, no answer in time) ends the asking.
    const std::string_view message = error->message != nullptr ? error->message : "";
    const bool unknown = message.find("UnknownObject") != std::string_view::npos ||
                         message.find("UnknownMethod") != std::string_view::npos ||
                         message.find("No such object") != std::string_view::npos;
    if (unknownObject != nullptr && unknown) {
      *unknownObject = true;
    } else {
      Lose();
    }
    gio->g_error_free(error);
  }
  return reply;
}

void KWinScripting::Reported(const std::string& text) {
  if (text.compare(0, expectedTag_.size(), expectedTag_) == 0 && !report_) {
    report_ = text.substr(expectedTag_.size());
  }
}

bool KWinScripting::WaitForReport() {
  const long long start = io::MonotonicMilliseconds();
  IterateUntil(
      context_, [this] { return report_.has_value(); }, AnswerTime());
  if (budget_ != nullptr) budget_->SpendSince(start);
  // A script that did not report in time (it failed, or KWin is slow) is
  // the last one asked.
  if (!report_) Lose();
  return report_.has_value();
}

std::optional<std::string> KWinScripting::Run(const std::string& body) {
  if (!Connect() || lost_) return std::nullopt;
  const DbusLibrary* gio = Gio();
  ContextInUse inUse(context_);
  const std::string plugin =
      "nvkeyctl-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++runs_);
  const std::string file = folder_ + "/" + plugin + ".js";
  // The report starts with the run's own tag, so that a late one of an
  // earlier script is not taken for it.
  expectedTag_ = plugin + "\n";
  report_.reset();
  const std::string script = std::string("function report(text) { callDBus(\"") +
                             gio->g_dbus_connection_get_unique_name(AsConnection(connection_)) +
                             "\", \"" + kReportPath + "\", \"" + kReportInterface +
                             "\", \"Report\", \"" + plugin + "\\n\" + text); }\n" + body;
  if (!WriteFile(file, script)) return std::nullopt;

  GVariant* loaded =
      static_cast<GVariant*>(Call(kScriptingPath, kScriptingInterface, "loadScript",
                                  gio->g_variant_new("(ss)", file.c_str(), plugin.c_str())));
  int id = -1;
  if (loaded != nullptr) {
    if (std::strcmp(gio->g_variant_get_type_string(loaded), "(i)") == 0) {
      GVariant* value = gio->g_variant_get_child_value(loaded, 0);
      id = gio->g_variant_get_int32(value);
      gio->g_variant_unref(value);
    }
    gio->g_variant_unref(loaded);
  }
  bool ran = false;
  if (id >= 0) {
    const std::string number = std::to_string(id);
    for (const std::string& path : {"/Scripting/Script" + number, "/" + number}) {
      bool unknown = false;
      if (GVariant* reply = static_cast<GVariant*>(
              Call(path.c_str(), kScriptInterface, "run", nullptr, &unknown))) {
        gio->g_variant_unref(reply);
        ran = true;
        break;
      }
      if (!unknown) break;
    }
  }
  const bool reported = ran && !lost_ && WaitForReport();
  if (id >= 0 && !lost_) {
    if (GVariant* reply =
            static_cast<GVariant*>(Call(kScriptingPath, kScriptingInterface, "unloadScript",
                                        gio->g_variant_new("(s)", plugin.c_str())))) {
      gio->g_variant_unref(reply);
    }
  }
  unlink(file.c_str());
  if (!reported) return std::nullopt;
  return report_;
}

}  // namespace desktop
