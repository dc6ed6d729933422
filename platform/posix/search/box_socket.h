// The first copy's boxes, found and brought forward by a second copy of the
// same user on a desktop that lets no client see another's windows (GNOME's,
// KDE's native ones): while a box shows, the copy that holds the instance
// lock answers on a socket beside its lock file.
//
// The socket lives in the lock's folder, which only the user can enter; each
// end checks that the other runs as the same user (SO_PEERCRED) all the same.
// A socket left by a copy that was killed refuses connections: the asker
// finds no box there, and the next copy that shows a box binds the name anew
// (the lock makes it the only one that may).
//
// One request a connection, on a stream socket; texts are UTF-8:
//
//   request := 'T'                   which box titles are shown
//            | 'P' title NUL token   bring forward the box titled `title`,
//                                    presented with the activation token
//                                    `token` (empty: none)
//   answer to 'T' := (title NUL)*
//   answer to 'P' := 'Y' (the box was asked to come forward) | 'N' (no such box)
//
// The asker shuts its side for writing once its request is written; the
// request is what came until then. A request of another form, or longer than
// kLongestRequest, is answered by closing the connection. Neither end waits
// for the other longer than the answer time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/io/wait_budget.h"

namespace posix {

inline constexpr std::size_t kLongestBoxRequest = 8192;
inline constexpr int kBoxSocketAnswerMilliseconds = 2000;

// The socket's path for the lock file at `lockPath`.
std::string BoxSocketPath(const std::string& lockPath);

// What the serving copy does with a request.
class BoxRequests {
 public:
  // The titles of the boxes shown now.
  virtual std::vector<std::string> ShownTitles() = 0;
  // Asks the box titled `title` to come forward with `token`; false when no
  // such box shows.
  virtual bool Present(const std::string& title, const std::string& token) = 0;

 protected:
  ~BoxRequests() = default;
};

class BoxSocketServer {
 public:
  explicit BoxSocketServer(int answerMilliseconds = kBoxSocketAnswerMilliseconds)
      : answerMilliseconds_(answerMilliseconds) {}
  // Inline, so that a run that served nothing executes none of this file.
  ~BoxSocketServer() {
    if (listener_ >= 0) Close();
  }
  BoxSocketServer(const BoxSocketServer&) = delete;
  BoxSocketServer& operator=(const BoxSocketServer&) = delete;

  // Listens at `path`, in place of whatever socket is there; false when it
  // cannot. Only the holder of the instance lock may call it.
  bool Listen(const std::string& path);
  // Stops listening and removes the socket.
  void Close();
  // Readable when a peer waits; -1 when not listening.
  int Descriptor() const { return listener_; }
  // Takes one waiting peer, if any, and answers its request.
  void ServeOne(BoxRequests& requests);

 private:
  int answerMilliseconds_;
  int listener_ = -1;
  std::string path_;
};

class BoxSocketClient {
 public:
  // No answer is waited for longer than `answerMilliseconds`, and all the
  // waits together take from `budget` when one is given.
  explicit BoxSocketClient(int answerMilliseconds = kBoxSocketAnswerMilliseconds,
                           io::WaitBudget* budget = nullptr)
      : answerMilliseconds_(answerMilliseconds), budget_(budget) {}

  // The titles of the boxes that the copy serving at `path` shows; empty
  // when none serves there, or it answered out of form or not in time.
  std::vector<std::string> Titles(const std::string& path);
  // Asks it to bring forward its box titled `title`; true when it said it
  // did.
  bool Present(const std::string& path, const std::string& title, const std::string& token);

 private:
  // Sends `request` and answers what came back until the server closed, or
  // nullopt.
  std::optional<std::string> Ask(const std::string& path, const std::string& request);

  int answerMilliseconds_;
  io::WaitBudget* budget_;
};

}  // namespace posix
