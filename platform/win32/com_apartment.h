// The single-threaded COM apartment that the shell may need to start a
// program: the shell can hand a document to an associated program or a
// shell extension through COM, but starts an executable file as a new
// process of its own, which needs none. The apartment is entered at the
// first start that may need it, and left when this object goes.
#pragma once

class ComApartment {
 public:
  ComApartment() = default;
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // Enters the apartment at the first call; later calls do nothing.
  void Enter();

 private:
  bool tried_ = false;
  bool entered_ = false;
};

// True when the shell starts `file` with `operation` as a process of the
// file itself, without COM: no verb or "open" (in any case), and a name whose
// last component ends in .exe, .com, .bat or .cmd (in any case).
bool ShellStartsAsProcess(const wchar_t* operation, const wchar_t* file);
