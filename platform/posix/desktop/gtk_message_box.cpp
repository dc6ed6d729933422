#include "platform/posix/desktop/gtk_message_box.h"

#include <cstdio>

#include "platform/posix/desktop/box_icons.h"
#include "platform/posix/desktop/gtk_library.h"

namespace desktop {
namespace {

constexpr std::uint16_t kIconBits = 0xF0;
constexpr std::uint16_t kSystemModal = 0x1000;
constexpr const char* kBoxStyleClass = "nvkeyctl-box";
constexpr int kSpacing = 12;
constexpr int kIconPixels = 48;
// A box is at most this share of its monitor's work area wide, as a Windows
// message box wraps its text; the text is at most this share of it high and
// scrolls beyond, so that the OK button stays on the screen.
constexpr int kWidestPercent = 60;
constexpr int kTallestTextPercent = 75;
// What the box holds beside its text: the icon, the spacing round and after
// it, and the dialog's own borders.
constexpr int kBesideText = kIconPixels + 4 * kSpacing;
// The pieces of a text that are shaped apart (see BoxTextAttributes).
constexpr std::size_t kRunBytes = 64;
constexpr double kUnseenScale = 1.0001;
constexpr int kNarrowestChars = 40;
// When no monitor can be had.
constexpr int kFallbackWidth = 1024;
constexpr int kFallbackHeight = 768;

template <typename To, typename From>
To* As(From* object) {
  return reinterpret_cast<To*>(object);
}

// Pango's attributes that are newer than the rest of what the box uses
// (Pango 1.44), used where they are found.
struct NewerAttributes {
  using WithFlag = PangoAttribute* (*)(gboolean);
  WithFlag insertHyphens = nullptr;
  WithFlag allowBreaks = nullptr;
};

const NewerAttributes& Newer() {
  static const NewerAttributes newer = [] {
    NewerAttributes functions;
    if (void* pango = OpenLibrary("libpango-1.0.so.0")) {
      ResolveFunction(pango, "pango_attr_insert_hyphens_new", functions.insertHyphens);
      ResolveFunction(pango, "pango_attr_allow_breaks_new", functions.allowBreaks);
    }
    return functions;
  }();
  return newer;
}

// Inserts `attribute` over the bytes [begin, end) of the text.
void InsertOver(PangoAttrList* attributes, PangoAttribute* attribute, std::size_t begin,
                std::size_t end) {
  attribute->start_index = static_cast<guint>(begin);
  attribute->end_index = static_cast<guint>(end);
  LoadOnce<GtkLibrary>()->pango_attr_list_insert(attributes, attribute);
}

// Keeps every run of backslashes on one line: Unicode's line breaking
// allows a break between two backslashes (in a path such as \\MNT\\CDROM
// the only one), and a wrap at any character may fall there too. A joiner
// between them would stop the first but not the second.
void KeepBackslashRunsWhole(PangoAttrList* attributes, const std::string& text) {
  if (Newer().allowBreaks == nullptr) return;
  for (std::size_t begin = text.find("\\\\"); begin != std::string::npos;
       begin = text.find("\\\\", begin)) {
    const std::size_t end = text.find_first_not_of('\\', begin);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    InsertOver(attributes, Newer().allowBreaks(FALSE), begin, stop);
    begin = stop;
  }
}

}  // namespace

// Pango inserts a hyphen where it breaks a word, which would read as part
// of a path. And Pango shapes the rest of a run again at every line it
// breaks, so that a long text without blanks would cost the square of its
// length: a scale too small to be seen, on every other piece, cuts the text
// into short runs.
PangoAttrList* BoxTextAttributes(const std::string& text) {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  PangoAttrList* attributes = gtk->pango_attr_list_new();
  if (Newer().insertHyphens != nullptr) {
    gtk->pango_attr_list_insert(attributes, Newer().insertHyphens(FALSE));
  }
  KeepBackslashRunsWhole(attributes, text);
  std::size_t begin = 0;
  bool scaled = false;
  while (begin < text.size()) {
    // A piece ends at a character's first byte (UTF-8).
    std::size_t end = begin + kRunBytes < text.size() ? begin + kRunBytes : text.size();
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    if (scaled) InsertOver(attributes, gtk->pango_attr_scale_new(kUnseenScale), begin, end);
    scaled = !scaled;
    begin = end;
  }
  return attributes;
}

namespace {

// On an X display without a window manager the keyboard follows the
// pointer: the box takes the input focus itself when it maps, so that Enter
// answers it wherever the pointer is. Where a window manager runs (it
// offers _NET_ACTIVE_WINDOW), the focus is its to give.
gboolean TakeFocusWithoutWindowManager(GtkWidget* dialog, GdkEvent*, gpointer) {
  using DisplayType = GType (*)();
  using SupportsHint = gboolean (*)(GdkScreen*, GdkAtom);
  struct X11Functions {
    DisplayType displayType = nullptr;
    SupportsHint supportsHint = nullptr;
  };
  // Found only where GDK has its X11 back end.
  static const X11Functions x11 = [] {
    X11Functions functions;
    if (void* gdk = OpenLibrary("libgdk-3.so.0")) {
      ResolveFunction(gdk, "gdk_x11_display_get_type", functions.displayType);
      ResolveFunction(gdk, "gdk_x11_screen_supports_net_wm_hint", functions.supportsHint);
    }
    return functions;
  }();
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  GdkDisplay* display = gtk->gdk_display_get_default();
  GdkScreen* screen = gtk->gdk_screen_get_default();
  if (x11.displayType == nullptr || x11.supportsHint == nullptr || display == nullptr ||
      screen == nullptr ||
      gtk->g_type_check_instance_is_a(As<GTypeInstance>(display), x11.displayType()) == 0) {
    return FALSE;
  }
  if (x11.supportsHint(screen, gtk->gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")) != 0) {
    return FALSE;
  }
  if (GdkWindow* window = gtk->gtk_widget_get_window(dialog)) {
    gtk->gdk_window_focus(window, GDK_CURRENT_TIME);
  }
  return FALSE;
}

// A box keeps its size: besides the size hints of a window that cannot be
// resized, the window manager is told that it offers no resizing and no
// maximising (so no such button on its frame), only moving and closing.
void KeepItsSize(GtkWidget* dialog) {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  gtk->gtk_window_set_resizable(As<GtkWindow>(dialog), FALSE);
  gtk->gtk_widget_realize(dialog);
  if (GdkWindow* window = gtk->gtk_widget_get_window(dialog)) {
    gtk->gdk_window_set_functions(window,
                                  static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gtk->gdk_window_set_decorations(
        window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
  }
}

// Brings the box forward on a request of another copy. On Wayland the
// compositor lets a window come forward with an activation token it gave
// out (the one the asking copy was started with); without one, presenting
// asks for the user's attention as far as the compositor allows.
void PresentBox(GtkWidget* dialog, const std::string& token) {
  using DisplayType = GType (*)();
  using SetStartupId = void (*)(GdkDisplay*, const gchar*);
  struct WaylandFunctions {
    DisplayType displayType = nullptr;
    SetStartupId setStartupId = nullptr;
  };
  // Found only where GDK has its Wayland back end.
  static const WaylandFunctions wayland = [] {
    WaylandFunctions functions;
    if (void* gdk = OpenLibrary("libgdk-3.so.0")) {
      ResolveFunction(gdk, "gdk_wayland_display_get_type", functions.displayType);
      ResolveFunction(gdk, "gdk_wayland_display_set_startup_notification_id",
                      functions.setStartupId);
    }
    return functions;
  }();
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  GdkDisplay* display = gtk->gdk_display_get_default();
  if (!token.empty() && display != nullptr && wayland.displayType != nullptr &&
      wayland.setStartupId != nullptr &&
      gtk->g_type_check_instance_is_a(As<GTypeInstance>(display), wayland.displayType()) != 0) {
    wayland.setStartupId(display, token.c_str());
  }
  gtk->gtk_window_present(As<GtkWindow>(dialog));
  if (display != nullptr) gtk->gdk_display_flush(display);
}

struct PresentWatch {
  const PresentRequests* requests;
  GtkWidget* dialog;
  guint source;
};

gboolean OnPresentRequest(gint descriptor, GIOCondition, gpointer data) {
  auto* watch = static_cast<PresentWatch*>(data);
  std::string token;
  if (!watch->requests->receive(descriptor, &token)) {
    // The run that asked for the box is gone: the box goes too.
    watch->source = 0;
    LoadOnce<GtkLibrary>()->gtk_dialog_response(As<GtkDialog>(watch->dialog), GTK_RESPONSE_NONE);
    return G_SOURCE_REMOVE;
  }
  PresentBox(watch->dialog, token);
  return G_SOURCE_CONTINUE;
}

}  // namespace

const char* BoxIconName(std::uint16_t type) {
  switch (type & kIconBits) {
    case 16:
      return "dialog-error";
    case 32:
      return "dialog-question";
    case 48:
      return "dialog-warning";
    case 64:
      return "dialog-information";
    default:
      return nullptr;
  }
}

std::string BoxStyleSheet(Rgb background, Rgb text) {
  // Every part of the box, its button included, gets the dialog colours, so
  // that no theme (a dark one) leaves its own colours behind the box's text.
  // The button keeps an edge of its own, darker when pressed.
  char colours[160];
  std::snprintf(colours, sizeof colours,
                "background-color: rgb(%d,%d,%d); background-image: none; color: rgb(%d,%d,%d);"
                " text-shadow: none; -gtk-icon-shadow: none;",
                background.red, background.green, background.blue, text.red, text.green, text.blue);
  std::string sheet;
  const std::string box = std::string(".") + kBoxStyleClass;
  for (const char* part :
       {"", " box", " buttonbox", " scrolledwindow", " viewport", " label", " button",
        " button label", " button:hover", " button:focus", " button:backdrop"}) {
    sheet += box + part + " { " + colours + " }\n";
  }
  sheet += box + " button { border: 1px solid rgb(128,128,128); box-shadow: none; }\n";
  sheet += box + " button:active { border-color: rgb(0,0,0); box-shadow: none; }\n";
  return sheet;
}

bool GtkMessageBoxes::Ready(bool preferX11) {
  if (tried_) return ready_;
  tried_ = true;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  if (gtk == nullptr) return false;
  if (preferX11) gtk->gdk_set_allowed_backends("x11,*");
  ready_ = gtk->gtk_init_check(nullptr, nullptr) != 0;
  return ready_;
}

void GtkMessageBoxes::ApplyColours(Rgb background, Rgb foreground) {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  const std::string sheet = BoxStyleSheet(background, foreground);
  if (provider_ != nullptr && sheet == styleSheet_) return;
  GdkScreen* screen = gtk->gdk_screen_get_default();
  if (screen == nullptr) return;
  if (provider_ != nullptr) {
    gtk->gtk_style_context_remove_provider_for_screen(screen, As<GtkStyleProvider>(provider_));
    gtk->g_object_unref(provider_);
    provider_ = nullptr;
  }
  GtkCssProvider* provider = gtk->gtk_css_provider_new();
  GError* error = nullptr;
  if (gtk->gtk_css_provider_load_from_data(provider, sheet.c_str(), -1, &error) == 0) {
    if (error != nullptr) gtk->g_error_free(error);
    gtk->g_object_unref(provider);
    return;
  }
  gtk->gtk_style_context_add_provider_for_screen(screen, As<GtkStyleProvider>(provider),
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  provider_ = provider;
  styleSheet_ = sheet;
}

void GtkMessageBoxes::WorkArea(int* width, int* height) {
  *width = kFallbackWidth;
  *height = kFallbackHeight;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  GdkDisplay* display = gtk->gdk_display_get_default();
  if (display == nullptr) return;
  // The monitor under the pointer, where the box is placed; else the
  // primary monitor, else the first.
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gtk->gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gtk->gdk_seat_get_pointer(seat)) {
      gint x = 0;
      gint y = 0;
      gtk->gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gtk->gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (monitor == nullptr) monitor = gtk->gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gtk->gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area = {0, 0, 0, 0};
  gtk->gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return;
  *width = area.width;
  *height = area.height;
}

void GtkMessageBoxes::FitText(GtkWidget* scroller, GtkWidget* label) {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  int areaWidth = 0;
  int areaHeight = 0;
  WorkArea(&areaWidth, &areaHeight);
  int widest = areaWidth * kWidestPercent / 100 - kBesideText;
  int tallest = areaHeight * kTallestTextPercent / 100;
  if (widest < kIconPixels) widest = kIconPixels;
  if (tallest < kIconPixels) tallest = kIconPixels;
  // The text's own width up to the limit, and the height of its lines at
  // that width up to the limit: the scrolled window's content is given that
  // size, since its own measure does not follow the wrapped height.
  // A hidden widget measures nothing.
  gtk->gtk_widget_show(label);
  int minimum = 0;
  int natural = 0;
  gtk->gtk_widget_get_preferred_width(label, &minimum, &natural);
  if (minimum > widest) {
    // A narrow work area (a small screen, or a large scale): the label's
    // narrowest form would be wider than the text's room and cut at its
    // right edge. It wraps at the room's width instead.
    gtk->gtk_label_set_width_chars(As<GtkLabel>(label), -1);
    gtk->gtk_widget_get_preferred_width(label, nullptr, &natural);
  }
  const int width = natural < widest ? natural : widest;
  int height = 0;
  gtk->gtk_widget_get_preferred_height_for_width(label, width, nullptr, &height);
  GtkScrolledWindow* scrolled = As<GtkScrolledWindow>(scroller);
  gtk->gtk_scrolled_window_set_min_content_width(scrolled, width);
  gtk->gtk_scrolled_window_set_max_content_width(scrolled, width);
  gtk->gtk_scrolled_window_set_min_content_height(scrolled, height < tallest ? height : tallest);
}

void GtkMessageBoxes::DrainEvents() {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  while (gtk->gtk_events_pending() != 0) gtk->gtk_main_iteration();
  if (GdkDisplay* display = gtk->gdk_display_get_default()) gtk->gdk_display_flush(display);
}

GtkWidget* GtkMessageBoxes::IconImage(std::uint16_t type, int scale) {
  cairo_surface_t* surface = DrawBoxIcon(type, kIconPixels, scale);
  if (surface == nullptr) return nullptr;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  GtkWidget* image = gtk->gtk_image_new_from_surface(surface);
  gtk->cairo_surface_destroy(surface);
  return image;
}

bool GtkMessageBoxes::Show(const std::string& caption, const std::string& text, std::uint16_t type,
                           Rgb background, Rgb foreground, const PresentRequests* requests) {
  if (!ready_) return false;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  ApplyColours(background, foreground);

  GtkWidget* dialog = gtk->gtk_dialog_new();
  GtkWindow* window = As<GtkWindow>(dialog);
  gtk->gtk_window_set_title(window, caption.c_str());
  gtk->gtk_window_set_modal(window, TRUE);
  gtk->gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if ((type & kSystemModal) != 0) gtk->gtk_window_set_keep_above(window, TRUE);
  gtk->gtk_style_context_add_class(gtk->gtk_widget_get_style_context(dialog), kBoxStyleClass);

  GtkWidget* row = gtk->gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  gtk->gtk_container_set_border_width(As<GtkContainer>(row), kSpacing);
  if (GtkWidget* image = IconImage(type, gtk->gtk_widget_get_scale_factor(dialog))) {
    gtk->gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk->gtk_box_pack_start(As<GtkBox>(row), image, FALSE, FALSE, 0);
  }
  // A plain label: the text is shown as it is, never read as markup. It
  // wraps at blanks, and between any two characters where a line has none
  // (a path, Japanese text).
  GtkWidget* label = gtk->gtk_label_new(text.c_str());
  gtk->gtk_label_set_xalign(As<GtkLabel>(label), 0.0f);
  gtk->gtk_label_set_yalign(As<GtkLabel>(label), 0.5f);
  gtk->gtk_label_set_line_wrap(As<GtkLabel>(label), TRUE);
  gtk->gtk_label_set_line_wrap_mode(As<GtkLabel>(label), PANGO_WRAP_WORD_CHAR);
  PangoAttrList* attributes = BoxTextAttributes(text);
  gtk->gtk_label_set_attributes(As<GtkLabel>(label), attributes);
  gtk->pango_attr_list_unref(attributes);
  // The label measures its narrowest form at this width rather than one
  // character a line.
  gtk->gtk_label_set_width_chars(As<GtkLabel>(label), kNarrowestChars);
  GtkWidget* scroller = gtk->gtk_scrolled_window_new(nullptr, nullptr);
  gtk->gtk_scrolled_window_set_policy(As<GtkScrolledWindow>(scroller), GTK_POLICY_AUTOMATIC,
                                      GTK_POLICY_AUTOMATIC);
  // The scroll bar shows whenever the text does not fit, not only while it
  // is scrolled, so that the box says there is more.
  gtk->gtk_scrolled_window_set_overlay_scrolling(As<GtkScrolledWindow>(scroller), FALSE);
  gtk->gtk_widget_set_valign(scroller, GTK_ALIGN_CENTER);
  gtk->gtk_container_add(As<GtkContainer>(scroller), label);
  gtk->gtk_box_pack_start(As<GtkBox>(row), scroller, TRUE, TRUE, 0);
  GtkWidget* content = gtk->gtk_dialog_get_content_area(As<GtkDialog>(dialog));
  gtk->gtk_box_pack_start(As<GtkBox>(content), row, TRUE, TRUE, 0);
  FitText(scroller, label);

  GtkWidget* ok = gtk->gtk_dialog_add_button(As<GtkDialog>(dialog), "OK", GTK_RESPONSE_OK);
  gtk->gtk_dialog_set_default_response(As<GtkDialog>(dialog), GTK_RESPONSE_OK);
  // Kept off the box's edges as in the toolkit's own dialogs.
  gtk->gtk_widget_set_margin_end(ok, kSpacing);
  gtk->gtk_widget_set_margin_bottom(ok, kSpacing);
  KeepItsSize(dialog);
  gtk->g_signal_connect_data(dialog, "map-event", G_CALLBACK(TakeFocusWithoutWindowManager),
                             nullptr, nullptr, static_cast<GConnectFlags>(0));
  gtk->gtk_widget_show_all(dialog);
  // OK has the focus from the start, as in Windows' message box: Space
  // presses it as Enter and Escape do.
  gtk->gtk_widget_grab_focus(ok);
  PresentWatch watch{requests, dialog, 0};
  if (requests != nullptr) {
    watch.source = gtk->g_unix_fd_add(requests->descriptor,
                                      static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                      OnPresentRequest, &watch);
  }
  // However the box is closed (OK, Enter, Escape, the window's close
  // button), the answer is OK, the only button.
  gtk->gtk_dialog_run(As<GtkDialog>(dialog));
  if (watch.source != 0) gtk->g_source_remove(watch.source);
  gtk->gtk_widget_destroy(dialog);
  DrainEvents();
  return true;
}

bool GtkMessageBoxes::Beep() {
  if (!ready_) return false;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  GdkDisplay* display = gtk->gdk_display_get_default();
  if (display == nullptr) return false;
  gtk->gdk_display_beep(display);
  gtk->gdk_display_flush(display);
  return true;
}

}  // namespace desktop
