// Message boxes on the display, made with GTK 3: the caption as the window
// title (so another copy's window search finds the box by it), the icon of
// the box type, the text, one OK button, the dialog colours, modal; a
// system-modal box stays above every other window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

struct _GtkWidget;
struct _PangoAttrList;

namespace desktop {

// The freedesktop.org icon name for the icon bits of a box type (the name
// of its sound event too), or null for a box without icon.
const char* BoxIconName(std::uint16_t type);

// The style sheet that gives a box its colours.
std::string BoxStyleSheet(Rgb background, Rgb text);

// The Pango attributes of a box's text (UTF-8), as its label lays it out:
// no hyphen where a word breaks, no break inside a run of backslashes, the
// text shaped in short pieces. The caller unrefs the list.
_PangoAttrList* BoxTextAttributes(const std::string& text);

// What a shown box listens to beside its user: requests to come forward,
// which arrive on `descriptor`. `receive` reads one, with the activation
// token to present the box with (empty: none); false when the asker is gone.
struct PresentRequests {
  int descriptor;
  bool (*receive)(int descriptor, std::string* token);
};

class GtkMessageBoxes {
 public:
  // Loads and initialises GTK at the first call; false when there is no
  // toolkit or no display for it. `preferX11`: use the X display even where
  // a Wayland one is offered too, so that the window search sees the boxes.
  bool Ready(bool preferX11);

  // Shows the box (UTF-8 texts) and waits until it is closed, bringing it
  // forward on each of `requests` (when given). False when it could not be
  // shown.
  bool Show(const std::string& caption, const std::string& text, std::uint16_t type, Rgb background,
            Rgb foreground, const PresentRequests* requests = nullptr);

  // The display's bell through the toolkit; false when not ready.
  bool Beep();

 private:
  void ApplyColours(Rgb background, Rgb foreground);
  void DrainEvents();
  // Sizes the text's scrolled window: as wide as the text up to the box's
  // limit, as high as its wrapped lines up to the text's limit.
  void FitText(_GtkWidget* scroller, _GtkWidget* label);
  // The size of the work area of the monitor the box is shown on.
  void WorkArea(int* width, int* height);
  // The image of the box type's icon, drawn by the program for a display of
  // `scale` device pixels to a pixel; null for a box without icon.
  _GtkWidget* IconImage(std::uint16_t type, int scale);

  bool tried_ = false;
  bool ready_ = false;
  std::string styleSheet_;
  void* provider_ = nullptr;
};

}  // namespace desktop
