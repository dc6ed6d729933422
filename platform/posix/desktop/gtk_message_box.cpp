#include "platform/posix/desktop/gtk_message_box.h"

#include <cstdio>

#include "platform/posix/desktop/gtk_library.h"

namespace desktop {
namespace {

constexpr std::uint16_t kIconBits = 0xF0;
constexpr std::uint16_t kSystemModal = 0x1000;
constexpr const char* kBoxStyleClass = "nvkeyctl-box";
constexpr int kSpacing = 12;
constexpr int kIconPixels = 48;

template <typename To, typename From>
To* As(From* object) {
  return reinterpret_cast<To*>(object);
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
  char sheet[400];
  std::snprintf(sheet, sizeof sheet,
                ".%s { background-color: rgb(%d,%d,%d); color: rgb(%d,%d,%d); }\n"
                ".%s label { color: rgb(%d,%d,%d); }\n",
                kBoxStyleClass, background.red, background.green, background.blue, text.red,
                text.green, text.blue, kBoxStyleClass, text.red, text.green, text.blue);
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

void GtkMessageBoxes::DrainEvents() {
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  while (gtk->gtk_events_pending() != 0) gtk->gtk_main_iteration();
  if (GdkDisplay* display = gtk->gdk_display_get_default()) gtk->gdk_display_flush(display);
}

GtkWidget* GtkMessageBoxes::IconImage(const char* name) {
  if (name == nullptr) return nullptr;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  // The icon is loaded here rather than by the image widget: GTK aborts the
  // program when an image widget's icon (and its stand-in) cannot be loaded,
  // say for want of the MIME database; the box then goes without its icon.
  GtkIconTheme* theme = gtk->gtk_icon_theme_get_default();
  if (theme == nullptr) return nullptr;
  GError* error = nullptr;
  GdkPixbuf* pixbuf =
      gtk->gtk_icon_theme_load_icon(theme, name, kIconPixels, GTK_ICON_LOOKUP_FORCE_SIZE, &error);
  if (pixbuf == nullptr) {
    if (error != nullptr) gtk->g_error_free(error);
    return nullptr;
  }
  GtkWidget* image = gtk->gtk_image_new_from_pixbuf(pixbuf);
  gtk->g_object_unref(pixbuf);
  return image;
}

bool GtkMessageBoxes::Show(const std::string& caption, const std::string& text, std::uint16_t type,
                           Rgb background, Rgb foreground) {
  if (!ready_) return false;
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  ApplyColours(background, foreground);

  GtkWidget* dialog = gtk->gtk_dialog_new();
  GtkWindow* window = As<GtkWindow>(dialog);
  gtk->gtk_window_set_title(window, caption.c_str());
  gtk->gtk_window_set_modal(window, TRUE);
  gtk->gtk_window_set_resizable(window, FALSE);
  gtk->gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if ((type & kSystemModal) != 0) gtk->gtk_window_set_keep_above(window, TRUE);
  gtk->gtk_style_context_add_class(gtk->gtk_widget_get_style_context(dialog), kBoxStyleClass);

  GtkWidget* row = gtk->gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  gtk->gtk_container_set_border_width(As<GtkContainer>(row), kSpacing);
  if (GtkWidget* image = IconImage(BoxIconName(type))) {
    gtk->gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk->gtk_box_pack_start(As<GtkBox>(row), image, FALSE, FALSE, 0);
  }
  // A plain label: the text is shown as it is, never read as markup.
  GtkWidget* label = gtk->gtk_label_new(text.c_str());
  gtk->gtk_label_set_xalign(As<GtkLabel>(label), 0.0f);
  gtk->gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk->gtk_box_pack_start(As<GtkBox>(row), label, TRUE, TRUE, 0);
  GtkWidget* content = gtk->gtk_dialog_get_content_area(As<GtkDialog>(dialog));
  gtk->gtk_box_pack_start(As<GtkBox>(content), row, TRUE, TRUE, 0);

  gtk->gtk_dialog_add_button(As<GtkDialog>(dialog), "OK", GTK_RESPONSE_OK);
  gtk->gtk_dialog_set_default_response(As<GtkDialog>(dialog), GTK_RESPONSE_OK);
  gtk->gtk_widget_show_all(dialog);
  // However the box is closed (OK, Enter, Escape, the window's close
  // button), the answer is OK, the only button.
  gtk->gtk_dialog_run(As<GtkDialog>(dialog));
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
