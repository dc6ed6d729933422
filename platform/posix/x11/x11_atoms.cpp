// The atoms of the window search and of activation, asked by name.
#include "platform/posix/x11/x11_windows.h"

namespace x11 {

std::vector<X11Windows::AtomCookie> X11Windows::AskAtoms(const AtomName* names, std::size_t count) {
  std::vector<AtomCookie> asked;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = names[i].text;
    asked.push_back(connection_.Ask<x11::InternAtomReply>(
        [&](std::string& out) { x11::InternAtom(out, name); }));
  }
  return asked;
}

void X11Windows::ReadAtoms(const AtomName* names, const std::vector<AtomCookie>& asked) {
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::optional<x11::InternAtomReply> reply = connection_.Await(asked[i]);
    if (reply) atoms_.*names[i].slot = x11::ReadAtom(*reply);
  }
}

std::vector<X11Windows::AtomCookie> X11Windows::AskActivationAtoms() {
  if (activationAtoms_) return {};
  activationAtoms_ = true;
  return AskAtoms(kActivationAtoms, std::size(kActivationAtoms));
}

}  // namespace x11
