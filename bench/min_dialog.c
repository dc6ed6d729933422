/* The peer of the program's first box: one GTK message dialog, shown as a
 * plain GTK program would show it, with the information icon of the icon
 * theme, the caption and the text given.
 *
 *   min_dialog CAPTION TEXT
 *
 * It waits until the dialog is closed (box_pair ends it once mapped). */
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: min_dialog CAPTION TEXT\n");
    return 2;
  }
  gtk_init(NULL, NULL);
  GtkWidget* dialog =
      gtk_message_dialog_new(NULL, 0, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", argv[2]);
  gtk_window_set_title(GTK_WINDOW(dialog), argv[1]);
  /* A message dialog of GTK 3 shows no icon unless it is given one. */
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(
      GTK_MESSAGE_DIALOG(dialog),
      gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG));
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show_all(dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 0;
}
