// The GIO (and GObject, GLib) functions that open a file with the program
// the desktop associates with its type, one a line (see function_table.h).
DESKTOP_FUNCTION(GFile*, g_file_new_for_path, (const char*))
DESKTOP_FUNCTION(char*, g_file_get_uri, (GFile*))
DESKTOP_FUNCTION(GFileInfo*, g_file_query_info,
                 (GFile*, const char*, GFileQueryInfoFlags, GCancellable*, GError**))
DESKTOP_FUNCTION(const char*, g_file_info_get_content_type, (GFileInfo*))
DESKTOP_FUNCTION(GAppInfo*, g_app_info_get_default_for_type, (const char*, gboolean))
DESKTOP_FUNCTION(GType, g_desktop_app_info_get_type, (void))
DESKTOP_FUNCTION(gboolean, g_desktop_app_info_launch_uris_as_manager,
                 (GDesktopAppInfo*, GList*, GAppLaunchContext*, GSpawnFlags, GSpawnChildSetupFunc,
                  gpointer, GDesktopAppLaunchCallback, gpointer, GError**))
DESKTOP_FUNCTION(GAppLaunchContext*, g_app_launch_context_new, (void))
DESKTOP_FUNCTION(void, g_app_launch_context_setenv, (GAppLaunchContext*, const char*, const char*))
DESKTOP_FUNCTION(gboolean, g_type_check_instance_is_a, (GTypeInstance*, GType))
DESKTOP_FUNCTION(GQuark, g_spawn_error_quark, (void))
DESKTOP_FUNCTION(void, g_object_unref, (gpointer))
DESKTOP_FUNCTION(void, g_free, (gpointer))
DESKTOP_FUNCTION(void, g_error_free, (GError*))
