// Xlib's converter of window titles, for a title in an encoding that the
// window search does not read itself (compound text and the like). libX11
// is loaded the first time a title needs it, with a display of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _XDisplay;

namespace desktop {

struct X11Library;

class X11TitleConverter {
 public:
  X11TitleConverter() = default;
  ~X11TitleConverter() {
    if (display_ != nullptr) Close();
  }
  X11TitleConverter(const X11TitleConverter&) = delete;
  X11TitleConverter& operator=(const X11TitleConverter&) = delete;

  // The title, in UTF-8, of a WM_NAME of type `encoding`; Latin-1 read as
  // such where the converter cannot be had.
  std::string Convert(std::uint32_t encoding, int format, const void* value, std::size_t items);

 private:
  void Close();

  const X11Library* x_ = nullptr;
  _XDisplay* display_ = nullptr;
  bool tried_ = false;
  bool lost_ = false;
};

}  // namespace desktop
