// The compositor's side of the Wayland wire protocol as the tests play it:
// a thread that serves one client over a socket pair with a list of
// toplevels, answers its round trips, and records its requests.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wayland_fake {

// Arguments and messages, encoded here on their own rather than by the
// client's writer, in the machine's byte order.
inline std::string Uint(std::uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

inline std::string Bytes(const std::string& bytes) {
  std::string out = Uint(static_cast<std::uint32_t>(bytes.size())) + bytes;
  out.append((4 - bytes.size() % 4) % 4, '\0');
  return out;
}

inline std::string String(const std::string& text) { return Bytes(text + '\0'); }

inline std::string Message(std::uint32_t object, std::uint16_t opcode,
                           const std::string& arguments = "") {
  return Uint(object) + Uint(static_cast<std::uint32_t>((8 + arguments.size()) << 16 | opcode)) +
         arguments;
}

struct Request {
  std::uint32_t object = 0;
  std::uint16_t opcode = 0;
  std::string arguments;
  std::uint32_t Argument(std::size_t index) const {
    std::uint32_t value = 0;
    std::memcpy(&value, arguments.data() + 4 * index, sizeof value);
    return value;
  }
};

struct Toplevel {
  std::string title;
  std::vector<std::uint32_t> states;  // minimized 1, activated 2
  int parent = -1;                    // index in the list
  bool sendDone = true;
};

inline constexpr std::uint32_t kFirstHandle = 0xFF000000;
inline constexpr std::uint32_t kManagerName = 7;
inline constexpr std::uint32_t kSeatName = 8;

class FakeCompositor {
 public:
  // What the compositor offers, and the toplevels its manager lists.
  bool offersManager = true;
  bool offersSeat = true;
  std::vector<Toplevel> toplevels;
  // Bytes sent in place of the list in answer to the client's second round
  // trip (that of the binds), given the manager's id, when set; the sync is
  // answered after them all the same.
  std::function<std::string(std::uint32_t manager)> secondAnswer;
  // Globals announced before the manager, given the registry's id.
  std::function<std::string(std::uint32_t registry)> moreGlobals;
  // Closes the connection once the list is sent, without answering the
  // sync of that round trip.
  bool hangUpAfterList = false;
  // Sends nothing at all: a compositor that has stopped.
  std::atomic<bool> silent{false};

  FakeCompositor() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
      server_ = pair[0];
      client_ = pair[1];
    }
  }
  ~FakeCompositor() {
    if (thread_.joinable()) {
      shutdown(server_, SHUT_RDWR);
      thread_.join();
    }
    if (server_ >= 0) close(server_);
    if (client_ >= 0) close(client_);
  }

  // The client's end, which the client takes over; starts serving.
  int Client() {
    thread_ = std::thread([this] { Serve(); });
    const int client = client_;
    client_ = -1;
    return client;
  }

  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The client's requests about toplevel handles.
  std::vector<Request> HandleRequests() {
    std::vector<Request> found;
    for (const Request& request : Requests()) {
      if (request.object >= kFirstHandle) found.push_back(request);
    }
    return found;
  }
  std::uint32_t SeatId() {
    for (const Request& request : Requests()) {
      if (request.object == registry_ && request.opcode == 0 && request.Argument(0) == kSeatName) {
        return request.Argument(request.arguments.size() / 4 - 1);
      }
    }
    return 0;
  }

  // Closes the compositor's end: the compositor has gone.
  void Leave() { shutdown(server_, SHUT_RDWR); }

  // Sends `bytes` and a copy of `descriptor` with them.
  void SendWithDescriptor(const std::string& bytes, int descriptor) {
    iovec vector{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* item = CMSG_FIRSTHDR(&header);
    item->cmsg_level = SOL_SOCKET;
    item->cmsg_type = SCM_RIGHTS;
    item->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(item), &descriptor, sizeof descriptor);
    sendmsg(server_, &header, MSG_NOSIGNAL);
  }

  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t done = send(server_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (done <= 0) return;
      sent += static_cast<std::size_t>(done);
    }
  }

 private:
  void Serve() {
    std::string in;
    char chunk[4096];
    int syncs = 0;
    while (true) {
      const ssize_t got = recv(server_, chunk, sizeof chunk, 0);
      if (got <= 0) return;
      in.append(chunk, static_cast<std::size_t>(got));
      while (in.size() >= 8) {
        std::uint32_t word = 0;
        std::memcpy(&word, in.data() + 4, sizeof word);
        const std::size_t size = word >> 16;
        if (size < 8 || in.size() < size) break;
        Request request;
        std::memcpy(&request.object, in.data(), 4);
        request.opcode = static_cast<std::uint16_t>(word & 0xFFFF);
        request.arguments = in.substr(8, size - 8);
        in.erase(0, size);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(request);
        }
        if (!silent) Answer(request, &syncs);
      }
    }
  }

  void Answer(const Request& request, int* syncs) {
    if (request.object == 1 && request.opcode == 1) {  // get_registry
      registry_ = request.Argument(0);
      std::string globals = Message(registry_, 0, Uint(1) + String("wl_compositor") + Uint(4));
      if (moreGlobals) globals += moreGlobals(registry_);
      if (offersManager) {
        globals +=
            Message(registry_, 0,
                    Uint(kManagerName) + String("zwlr_foreign_toplevel_manager_v1") + Uint(3));
      }
      if (offersSeat) {
        globals += Message(registry_, 0, Uint(kSeatName) + String("wl_seat") + Uint(7));
      }
      Send(globals);
    } else if (request.object == registry_ && request.opcode == 0 &&
               request.Argument(0) == kManagerName) {
      manager_ = request.Argument(request.arguments.size() / 4 - 1);
    } else if (request.object == 1 && request.opcode == 0) {  // sync
      ++*syncs;
      if (*syncs == 2 && secondAnswer) {
        Send(secondAnswer(manager_));
      } else if (*syncs == 2 && manager_ != 0) {
        Send(List());
      }
      if (*syncs == 2 && hangUpAfterList) {
        Leave();
        return;
      }
      Send(Message(request.Argument(0), 0, Uint(0)));
    }
  }

  std::string List() const {
    std::string events;
    for (std::size_t i = 0; i < toplevels.size(); ++i) {
      const std::uint32_t handle = kFirstHandle + static_cast<std::uint32_t>(i);
      const Toplevel& toplevel = toplevels[i];
      events += Message(manager_, 0, Uint(handle));
      events += Message(handle, 0, String(toplevel.title));
      events += Message(handle, 1, String("app"));
      std::string states;
      for (const std::uint32_t state : toplevel.states) states += Uint(state);
      events += Message(handle, 4, Bytes(states));
      if (toplevel.parent >= 0) {
        events +=
            Message(handle, 7, Uint(kFirstHandle + static_cast<std::uint32_t>(toplevel.parent)));
      }
      if (toplevel.sendDone) events += Message(handle, 5);
    }
    return events;
  }

  int server_ = -1;
  int client_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::uint32_t registry_ = 0;
  std::uint32_t manager_ = 0;
};

}  // namespace wayland_fake
