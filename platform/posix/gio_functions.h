// The GIO (and GObject, GLib) functions that open a file with the program
// the desktop associates with its type, one a line:
// GIO_FUNCTION(result, name, parameters). Included by gio_library.h and
// gio_library.cpp with GIO_FUNCTION defined; no include guard.
GIO_FUNCTION(GFile*, g_file_new_for_path, (const char*))
GIO_FUNCTION(char*, g_file_get_uri, (GFile*))
GIO_FUNCTION(GFileInfo*, g_file_query_info,
             (GFile*, const char*, GFileQueryInfoFlags, GCancellable*, GError**))
GIO_FUNCTION(const char*, g_file_info_get_content_type, (GFileInfo*))
GIO_FUNCTION(GAppInfo*, g_app_info_get_default_for_type, (const char*, gboolean))
GIO_FUNCTION(GType, g_desktop_app_info_get_type, (void))
GIO_FUNCTION(gboolean, g_desktop_app_info_launch_uris_as_manager,
             (GDesktopAppInfo*, GList*, GAppLaunchContext*, GSpawnFlags, GSpawnChildSetupFunc,
              gpointer, GDesktopAppLaunchCallback, gpointer, GError**))
GIO_FUNCTION(gboolean, g_type_check_instance_is_a, (GTypeInstance*, GType))
GIO_FUNCTION(GQuark, g_spawn_error_quark, (void))
GIO_FUNCTION(void, g_object_unref, (gpointer))
GIO_FUNCTION(void, g_free, (gpointer))
GIO_FUNCTION(void, g_error_free, (GError*))
