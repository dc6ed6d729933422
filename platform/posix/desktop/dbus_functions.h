// The GIO (and GLib) functions that reach KWin's scripting interface on the
// session bus, one a line (see function_table.h).
DESKTOP_FUNCTION(gchar*, g_dbus_address_get_for_bus_sync, (GBusType, GCancellable*, GError**))
DESKTOP_FUNCTION(void, g_dbus_connection_new_for_address,
                 (const gchar*, GDBusConnectionFlags, GDBusAuthObserver*, GCancellable*,
                  GAsyncReadyCallback, gpointer))
DESKTOP_FUNCTION(GDBusConnection*, g_dbus_connection_new_for_address_finish,
                 (GAsyncResult*, GError**))
DESKTOP_FUNCTION(GVariant*, g_dbus_connection_call_sync,
                 (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant*, const GVariantType*, GDBusCallFlags, gint, GCancellable*, GError**))
DESKTOP_FUNCTION(const gchar*, g_dbus_connection_get_unique_name, (GDBusConnection*))
DESKTOP_FUNCTION(guint, g_dbus_connection_register_object,
                 (GDBusConnection*, const gchar*, GDBusInterfaceInfo*, const GDBusInterfaceVTable*,
                  gpointer, GDestroyNotify, GError**))
DESKTOP_FUNCTION(gboolean, g_dbus_connection_unregister_object, (GDBusConnection*, guint))
DESKTOP_FUNCTION(gboolean, g_dbus_connection_close_sync,
                 (GDBusConnection*, GCancellable*, GError**))
DESKTOP_FUNCTION(GDBusNodeInfo*, g_dbus_node_info_new_for_xml, (const gchar*, GError**))
DESKTOP_FUNCTION(GDBusInterfaceInfo*, g_dbus_node_info_lookup_interface,
                 (GDBusNodeInfo*, const gchar*))
DESKTOP_FUNCTION(void, g_dbus_node_info_unref, (GDBusNodeInfo*))
DESKTOP_FUNCTION(void, g_dbus_method_invocation_return_value, (GDBusMethodInvocation*, GVariant*))
DESKTOP_FUNCTION(GVariant*, g_variant_new, (const gchar*, ...))
DESKTOP_FUNCTION(const gchar*, g_variant_get_type_string, (GVariant*))
DESKTOP_FUNCTION(GVariant*, g_variant_get_child_value, (GVariant*, gsize))
DESKTOP_FUNCTION(gint32, g_variant_get_int32, (GVariant*))
DESKTOP_FUNCTION(gboolean, g_variant_get_boolean, (GVariant*))
DESKTOP_FUNCTION(const gchar*, g_variant_get_string, (GVariant*, gsize*))
DESKTOP_FUNCTION(void, g_variant_unref, (GVariant*))
DESKTOP_FUNCTION(GCancellable*, g_cancellable_new, (void))
DESKTOP_FUNCTION(void, g_cancellable_cancel, (GCancellable*))
DESKTOP_FUNCTION(GMainContext*, g_main_context_new, (void))
DESKTOP_FUNCTION(void, g_main_context_push_thread_default, (GMainContext*))
DESKTOP_FUNCTION(void, g_main_context_pop_thread_default, (GMainContext*))
DESKTOP_FUNCTION(gboolean, g_main_context_iteration, (GMainContext*, gboolean))
DESKTOP_FUNCTION(void, g_main_context_unref, (GMainContext*))
DESKTOP_FUNCTION(GSource*, g_timeout_source_new, (guint))
DESKTOP_FUNCTION(void, g_source_set_callback, (GSource*, GSourceFunc, gpointer, GDestroyNotify))
DESKTOP_FUNCTION(guint, g_source_attach, (GSource*, GMainContext*))
DESKTOP_FUNCTION(void, g_source_destroy, (GSource*))
DESKTOP_FUNCTION(void, g_source_unref, (GSource*))
DESKTOP_FUNCTION(void, g_object_unref, (gpointer))
DESKTOP_FUNCTION(void, g_free, (gpointer))
DESKTOP_FUNCTION(void, g_error_free, (GError*))
