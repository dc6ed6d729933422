// An X server the tests script: a tree of windows with properties, served
// over the abstract socket of a free display number named by $DISPLAY, on
// a thread of its own. It answers the requests the window search and the
// activation send, as a real server does, and lets a test make it slow,
// make windows vanish or answer one request its own way.
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/posix/x11/x11_fake_server.h"
#include "tests/platform/posix/x11/x11_test_listener.h"

namespace x11_fake {

struct Window {
  std::uint32_t parent = 0;
  std::vector<std::uint32_t> children;  // bottom first
  bool mapped = true;
  bool overrideRedirect = false;
  struct Property {
    std::uint32_t type = 0;
    int format = 8;
    std::string bytes;
  };
  std::map<std::uint32_t, Property> properties;
};

class ScriptedServer {
 public:
  static constexpr std::uint32_t kRoot = 0x2A1;
  static constexpr std::uint32_t kAtomString = 31;
  static constexpr std::uint32_t kAtomWindow = 33;
  static constexpr std::uint32_t kAtomWmName = 39;
  static constexpr std::uint32_t kServerTime = 0x1234567;
  static constexpr unsigned kUnmapped = 0;
  static constexpr unsigned kUnviewable = 1;
  static constexpr unsigned kViewable = 2;

  explicit ScriptedServer(std::uint32_t root = kRoot) : root_(root) { windows_[root_] = Window{}; }
  ~ScriptedServer() { Stop(); }

  // The model, set up before Start.
  std::uint32_t Root() const { return root_; }
  // The protocol's predefined atoms have their fixed numbers; any other is
  // numbered when first named.
  std::uint32_t Atom(const std::string& name) {
    std::istringstream predefined(kPredefinedAtoms);
    std::uint32_t number = 1;
    for (std::string word; predefined >> word; ++number) {
      if (word == name) return number;
    }
    const auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    return atoms_[name] = 0x100 + static_cast<std::uint32_t>(atoms_.size());
  }
  Window& AddWindow(std::uint32_t id, std::uint32_t parent) {
    windows_[parent].children.push_back(id);
    Window& window = windows_[id];
    window.parent = parent;
    return window;
  }
  Window& At(std::uint32_t id) { return windows_[id]; }
  // As a server answers it: a mapped window is viewable when every window
  // above it is mapped too, else unviewable.
  unsigned MapState(std::uint32_t id) {
    const Window* window = Known(id);
    if (window == nullptr || !window->mapped) return kUnmapped;
    // A parent loop (a test's own hostile tree) is not climbed for ever.
    for (std::size_t climbed = 0; id != root_ && climbed < windows_.size(); ++climbed) {
      id = window->parent;
      window = Known(id);
      if (window == nullptr) return kUnviewable;
      if (!window->mapped) return kUnviewable;
    }
    return kViewable;
  }
  void SetProperty(std::uint32_t window, const std::string& name, const std::string& type,
                   const std::string& bytes, int format = 8) {
    windows_[window].properties[Atom(name)] = Window::Property{Atom(type), format, bytes};
  }
  // A window listed among its parent's children that answers every
  // request with BadWindow, as one that closed meanwhile.
  void Vanish(std::uint32_t window) { vanished_.insert(window); }
  // Each batch of replies waits this long before it is written.
  void DelayReplies(std::chrono::milliseconds delay) { delay_ = delay; }
  // Answers a request its own way: given the opcode, the whole request and
  // its sequence number, appends what to send and returns true, or returns
  // false to leave it to the model.
  using Override = std::function<bool(unsigned, const std::string&, std::uint16_t, std::string&)>;
  void OverrideRequests(Override override) { override_ = std::move(override); }
  // Closes the connection when a request of `opcode` comes, unanswered.
  void HangUpOn(unsigned opcode) { hangUpOn_ = opcode; }

  // Listens on a free display number and names it in $DISPLAY; the first
  // connection is served, any later one closed at once.
  bool Start() {
    listener_ = x11_fake::ListenOnFreeDisplay(59100, 59300, display_);
    if (listener_ < 0) return false;
    stopping_ = false;
    connections_ = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      requests_.clear();
    }
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("XAUTHORITY", "/nonexistent/Xauthority", 1);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    if (listener_ < 0) return;
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (served_ >= 0) shutdown(served_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    listener_ = -1;
    unsetenv("DISPLAY");
    unsetenv("XAUTHORITY");
  }

  // What the server saw, after Stop (or once the client is done with it).
  int Connections() const { return connections_; }
  std::vector<std::string> Requests() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::size_t Count(unsigned opcode) {
    std::size_t count = 0;
    for (const std::string& request : Requests()) {
      count += static_cast<unsigned char>(request[0]) == opcode ? 1U : 0U;
    }
    return count;
  }

 private:
  void Serve() {
    while (!stopping_) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      ++connections_;
      if (connections_ > 1) {
        close(connection);
        continue;
      }
      served_ = connection;
      ServeOne(connection);
      served_ = -1;
      close(connection);
    }
  }

  void ServeOne(int connection) {
    std::string in;
    char chunk[65536];
    bool setUp = false;
    std::uint16_t sequence = 0;
    while (true) {
      const ssize_t got = read(connection, chunk, sizeof chunk);
      if (got <= 0) return;
      in.append(chunk, static_cast<std::size_t>(got));
      std::string out;
      if (!setUp) {
        if (in.size() < 12) continue;
        const std::size_t size =
            12 + x11::bytes::Padded(Get16(in, 6)) + x11::bytes::Padded(Get16(in, 8));
        if (in.size() < size) continue;
        in.erase(0, size);
        out = SetupReply({root_});
        setUp = true;
      }
      while (in.size() >= 4 && in.size() >= 4 * std::size_t{Get16(in, 2)}) {
        const std::size_t size = 4 * std::size_t{Get16(in, 2)};
        if (size == 0) return;
        const std::string request = in.substr(0, size);
        in.erase(0, size);
        ++sequence;
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(request);
        }
        const auto opcode = static_cast<unsigned char>(request[0]);
        if (opcode == hangUpOn_) return;
        if (!override_ || !override_(opcode, request, sequence, out)) {
          Answer(opcode, request, sequence, out);
        }
      }
      if (out.empty()) continue;
      if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
      std::size_t written = 0;
      while (written < out.size()) {
        const ssize_t sent =
            send(connection, out.data() + written, out.size() - written, MSG_NOSIGNAL);
        if (sent <= 0) return;
        written += static_cast<std::size_t>(sent);
      }
    }
  }

  static std::uint32_t Get32(const std::string& s, std::size_t at) {
    return x11::bytes::Get32(s, at);
  }
  static unsigned Get16(const std::string& s, std::size_t at) { return x11::bytes::Get16(s, at); }

  // A reply of `body` after its 8-byte start: [1] is `data`.
  static std::string ReplyOf(std::uint16_t sequence, unsigned data, std::string body) {
    if (body.size() < 24) body.resize(24, '\0');
    x11::bytes::Pad(body);
    std::string reply;
    Put8(reply, 1);
    Put8(reply, data);
    Put16(reply, sequence);
    Put32(reply, static_cast<std::uint32_t>((body.size() - 24) / 4));
    return reply + body;
  }

  Window* Known(std::uint32_t id) {
    if (vanished_.count(id) != 0) return nullptr;
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
  }

  void Answer(unsigned opcode, const std::string& request, std::uint16_t sequence,
              std::string& out) {
    const std::uint32_t window = request.size() >= 8 ? Get32(request, 4) : 0;
    switch (opcode) {
      case 16: {  // InternAtom
        const std::string name = request.substr(8, Get16(request, 4));
        std::string body;
        Put32(body, Atom(name));
        out += ReplyOf(sequence, 0, body);
        return;
      }
      case 43:  // GetInputFocus
        out += ReplyOf(sequence, 0, "");
        return;
      case 18: {  // ChangeProperty: the change is told as a PropertyNotify
        std::string event;
        Put8(event, 28);
        Put8(event, 0);
        Put16(event, sequence);
        Put32(event, window);
        Put32(event, Get32(request, 8));
        Put32(event, kServerTime);
        event.resize(32, '\0');
        out += event;
        return;
      }
      case 3:
      case 15:
      case 20:
      case 21:
        break;
      default:
        return;  // a request without a reply
    }
    Window* known = Known(window);
    if (known == nullptr) {
      out += Error(sequence);
      return;
    }
    std::string body;
    switch (opcode) {
      case 3:  // GetWindowAttributes: the map state at byte 26, override-redirect at 27
        body.resize(36, '\0');
        body[26 - 8] = static_cast<char>(MapState(window));
        body[27 - 8] = known->overrideRedirect ? 1 : 0;
        out += ReplyOf(sequence, 0, body);
        return;
      case 15:  // QueryTree
        Put32(body, root_);
        Put32(body, known->parent);
        Put16(body, static_cast<unsigned>(known->children.size()));
        body.resize(24, '\0');
        for (const std::uint32_t child : known->children) Put32(body, child);
        out += ReplyOf(sequence, 0, body);
        return;
      case 21:  // ListProperties
        Put16(body, static_cast<unsigned>(known->properties.size()));
        body.resize(24, '\0');
        for (const auto& property : known->properties) Put32(body, property.first);
        out += ReplyOf(sequence, 0, body);
        return;
      case 20: {  // GetProperty
        const auto found = known->properties.find(Get32(request, 8));
        if (found == known->properties.end()) {
          out += ReplyOf(sequence, 0, "");
          return;
        }
        const Window::Property& property = found->second;
        const std::uint32_t wanted = Get32(request, 12);
        const std::size_t unit = static_cast<std::size_t>(property.format) / 8;
        Put32(body, property.type);
        if (wanted != 0 && wanted != property.type) {
          Put32(body, static_cast<std::uint32_t>(property.bytes.size()));
          Put32(body, 0);
          out += ReplyOf(sequence, static_cast<unsigned>(property.format), body);
          return;
        }
        const std::size_t asked = 4 * std::size_t{Get32(request, 20)};
        const std::string value = property.bytes.substr(0, asked);
        Put32(body, static_cast<std::uint32_t>(property.bytes.size() - value.size()));
        Put32(body, static_cast<std::uint32_t>(value.size() / unit));
        body.resize(24, '\0');
        out += ReplyOf(sequence, static_cast<unsigned>(property.format), body + value);
        return;
      }
      default:
        return;
    }
  }

  // The protocol's predefined atoms, numbered from 1 in this order.
  static constexpr const char* kPredefinedAtoms =
      "PRIMARY SECONDARY ARC ATOM BITMAP CARDINAL COLORMAP CURSOR CUT_BUFFER0 CUT_BUFFER1 "
      "CUT_BUFFER2 CUT_BUFFER3 CUT_BUFFER4 CUT_BUFFER5 CUT_BUFFER6 CUT_BUFFER7 DRAWABLE FONT "
      "INTEGER PIXMAP POINT RECTANGLE RESOURCE_MANAGER RGB_COLOR_MAP RGB_BEST_MAP RGB_BLUE_MAP "
      "RGB_DEFAULT_MAP RGB_GRAY_MAP RGB_GREEN_MAP RGB_RED_MAP STRING VISUALID WINDOW "
      "WM_COMMAND WM_HINTS WM_CLIENT_MACHINE WM_ICON_NAME WM_ICON_SIZE WM_NAME WM_NORMAL_HINTS "
      "WM_SIZE_HINTS WM_ZOOM_HINTS MIN_SPACE NORM_SPACE MAX_SPACE END_SPACE SUPERSCRIPT_X "
      "SUPERSCRIPT_Y SUBSCRIPT_X SUBSCRIPT_Y UNDERLINE_POSITION UNDERLINE_THICKNESS "
      "STRIKEOUT_ASCENT STRIKEOUT_DESCENT ITALIC_ANGLE X_HEIGHT QUAD_WIDTH WEIGHT POINT_SIZE "
      "RESOLUTION COPYRIGHT NOTICE FONT_NAME FAMILY_NAME FULL_NAME CAP_HEIGHT WM_CLASS "
      "WM_TRANSIENT_FOR";

  std::uint32_t root_;
  std::map<std::uint32_t, Window> windows_;
  std::map<std::string, std::uint32_t> atoms_;
  std::set<std::uint32_t> vanished_;
  std::chrono::milliseconds delay_{0};
  Override override_;
  unsigned hangUpOn_ = 256;  // no opcode
  int listener_ = -1;
  std::atomic<int> served_{-1};
  std::string display_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A 32-bit value of a property, as the bytes of its reply.
inline std::string Items32(const std::vector<std::uint32_t>& items) {
  std::string bytes;
  for (const std::uint32_t item : items) Put32(bytes, item);
  return bytes;
}

}  // namespace x11_fake
