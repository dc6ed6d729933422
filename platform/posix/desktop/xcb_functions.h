// The libxcb functions the window search, activation and bell use, one a
// line (see function_table.h).
DESKTOP_FUNCTION(xcb_connection_t*, xcb_connect, (const char*, int*))
DESKTOP_FUNCTION(void, xcb_disconnect, (xcb_connection_t*))
DESKTOP_FUNCTION(int, xcb_connection_has_error, (xcb_connection_t*))
DESKTOP_FUNCTION(int, xcb_flush, (xcb_connection_t*))
DESKTOP_FUNCTION(const xcb_setup_t*, xcb_get_setup, (xcb_connection_t*))
DESKTOP_FUNCTION(xcb_screen_iterator_t, xcb_setup_roots_iterator, (const xcb_setup_t*))
DESKTOP_FUNCTION(void, xcb_screen_next, (xcb_screen_iterator_t*))
DESKTOP_FUNCTION(xcb_intern_atom_cookie_t, xcb_intern_atom,
                 (xcb_connection_t*, uint8_t, uint16_t, const char*))
DESKTOP_FUNCTION(xcb_intern_atom_reply_t*, xcb_intern_atom_reply,
                 (xcb_connection_t*, xcb_intern_atom_cookie_t, xcb_generic_error_t**))
DESKTOP_FUNCTION(xcb_query_tree_cookie_t, xcb_query_tree, (xcb_connection_t*, xcb_window_t))
DESKTOP_FUNCTION(xcb_query_tree_reply_t*, xcb_query_tree_reply,
                 (xcb_connection_t*, xcb_query_tree_cookie_t, xcb_generic_error_t**))
DESKTOP_FUNCTION(xcb_window_t*, xcb_query_tree_children, (const xcb_query_tree_reply_t*))
DESKTOP_FUNCTION(int, xcb_query_tree_children_length, (const xcb_query_tree_reply_t*))
DESKTOP_FUNCTION(xcb_get_property_cookie_t, xcb_get_property,
                 (xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t, uint32_t,
                  uint32_t))
DESKTOP_FUNCTION(xcb_get_property_reply_t*, xcb_get_property_reply,
                 (xcb_connection_t*, xcb_get_property_cookie_t, xcb_generic_error_t**))
DESKTOP_FUNCTION(void*, xcb_get_property_value, (const xcb_get_property_reply_t*))
DESKTOP_FUNCTION(int, xcb_get_property_value_length, (const xcb_get_property_reply_t*))
DESKTOP_FUNCTION(xcb_get_window_attributes_cookie_t, xcb_get_window_attributes,
                 (xcb_connection_t*, xcb_window_t))
DESKTOP_FUNCTION(xcb_get_window_attributes_reply_t*, xcb_get_window_attributes_reply,
                 (xcb_connection_t*, xcb_get_window_attributes_cookie_t, xcb_generic_error_t**))
DESKTOP_FUNCTION(xcb_get_input_focus_cookie_t, xcb_get_input_focus, (xcb_connection_t*))
DESKTOP_FUNCTION(xcb_get_input_focus_reply_t*, xcb_get_input_focus_reply,
                 (xcb_connection_t*, xcb_get_input_focus_cookie_t, xcb_generic_error_t**))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_configure_window,
                 (xcb_connection_t*, xcb_window_t, uint16_t, const void*))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_send_event,
                 (xcb_connection_t*, uint8_t, xcb_window_t, uint32_t, const char*))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_map_window, (xcb_connection_t*, xcb_window_t))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_unmap_window, (xcb_connection_t*, xcb_window_t))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_set_input_focus,
                 (xcb_connection_t*, uint8_t, xcb_window_t, xcb_timestamp_t))
DESKTOP_FUNCTION(xcb_void_cookie_t, xcb_bell, (xcb_connection_t*, int8_t))
