#include "platform/gtk/main_window_details.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace dorvatak::gtk {

namespace {

GtkWidget* widget(const MainWindow& window) { return GTK_WIDGET(window.gtk_window()); }

// The toplevel's GdkWindow once it exists on the display.
GdkWindow* realized(const MainWindow& window) {
    return gtk_widget_get_realized(widget(window)) ? gtk_widget_get_window(widget(window)) : nullptr;
}

std::uint32_t pixels(int logical, int scale) { return static_cast<std::uint32_t>(std::max(0, logical) * scale); }

bool names_dark(const char* theme_name) {
    if (!theme_name) return false;
    std::string name(theme_name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name.find("dark") != std::string::npos;
}

// The 32-bit items of the window's property `name` of `type`, at most `max_items`; empty when
// the window has no such property. Xlib hands 32-bit items over as longs.
std::vector<long> window_property(GdkWindow* gdk_window, const char* name, Atom type, long max_items) {
    std::vector<long> items;
    if (!GDK_IS_X11_WINDOW(gdk_window)) return items;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_window),
                                          gdk_x11_get_xatom_by_name_for_display(display, name), 0, max_items, False,
                                          type, &actual_type, &format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (status == Success && data && format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// Whether the window manager lists `atom` in the window's _NET_WM_STATE. GDK does not follow
// every state the window manager can set (being kept above others among them).
bool window_manager_state(GdkWindow* gdk_window, const char* atom) {
    if (!GDK_IS_X11_WINDOW(gdk_window)) return false;
    const auto wanted =
        static_cast<long>(gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(gdk_window), atom));
    const auto states = window_property(gdk_window, "_NET_WM_STATE", XA_ATOM, 1024);
    return std::find(states.begin(), states.end(), wanted) != states.end();
}

// The client window's place and size in desktop pixels, straight from the X server. GDK
// speaks in scaled units, which cannot name an odd pixel on a desktop scaled by two.
struct ClientGeometry {
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
};

std::optional<ClientGeometry> client_geometry(GdkWindow* gdk_window) {
    if (!GDK_IS_X11_WINDOW(gdk_window)) return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    ::Window root = None;
    ::Window child = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    gdk_x11_display_error_trap_push(display);
    const bool known =
        XGetGeometry(x_display, GDK_WINDOW_XID(gdk_window), &root, &x, &y, &width, &height, &border, &depth) &&
        XTranslateCoordinates(x_display, GDK_WINDOW_XID(gdk_window), root, 0, 0, &x, &y, &child);
    if (gdk_x11_display_error_trap_pop(display) != 0 || !known) return std::nullopt;
    return ClientGeometry{x, y, width, height};
}

// The frame around the client as the window manager publishes it: left, right, top, bottom.
std::array<long, 4> frame_extents(GdkWindow* gdk_window) {
    std::array<long, 4> extents{0, 0, 0, 0};
    const auto values = window_property(gdk_window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (values.size() == 4) {
        for (std::size_t i = 0; i < 4; ++i) extents[i] = std::max(0L, values[i]);
    }
    return extents;
}

}  // namespace

std::optional<PhysicalPosition> MainWindowDetails::inner_position() const {
    GdkWindow* gdk_window = realized(window_);
    if (!gdk_window) return std::nullopt;
    if (const auto client = client_geometry(gdk_window)) return PhysicalPosition{client->x, client->y};
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    const int scale = window_.scale_factor();
    return PhysicalPosition{x * scale, y * scale};
}

// The X server's answer is the window's place once the window manager has taken the window
// (it publishes the frame's extents then). Between the toolkit's map and that, the client
// window still stands where the toolkit put it, unframed, and a position read then and acted
// on would pull the window to where the manager never placed it.
GdkWindow* placed_by_window_manager(GtkWindow* window) {
    GdkWindow* gdk_window =
        gtk_widget_get_mapped(GTK_WIDGET(window)) ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!gdk_window || window_property(gdk_window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4).size() != 4) return nullptr;
    return gdk_window;
}

std::optional<PhysicalPosition> exact_frame_position(GtkWindow* window) {
    GdkWindow* gdk_window = placed_by_window_manager(window);
    const auto client = gdk_window ? client_geometry(gdk_window) : std::nullopt;
    if (!client) return std::nullopt;
    const auto extents = frame_extents(gdk_window);
    return PhysicalPosition{static_cast<std::int32_t>(client->x - extents[0]),
                            static_cast<std::int32_t>(client->y - extents[2])};
}

std::optional<PhysicalSize> exact_content_size(GtkWindow* window) {
    GdkWindow* gdk_window = placed_by_window_manager(window);
    const auto client = gdk_window ? client_geometry(gdk_window) : std::nullopt;
    if (!client) return std::nullopt;
    return PhysicalSize{client->width, client->height};
}

std::optional<PhysicalSize> MainWindowDetails::outer_size() const {
    GdkWindow* gdk_window = realized(window_);
    if (!gdk_window) return std::nullopt;
    if (const auto client = client_geometry(gdk_window)) {
        const auto extents = frame_extents(gdk_window);
        return PhysicalSize{static_cast<std::uint32_t>(client->width + extents[0] + extents[1]),
                            static_cast<std::uint32_t>(client->height + extents[2] + extents[3])};
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    const int scale = window_.scale_factor();
    return PhysicalSize{pixels(frame.width, scale), pixels(frame.height, scale)};
}

bool MainWindowDetails::is_focused() const { return gtk_window_is_active(window_.gtk_window()); }

bool MainWindowDetails::is_resizable() const { return gtk_window_get_resizable(window_.gtk_window()); }

// A normal toplevel can always be minimized on X11; the window manager offers it for every
// window of that type.
bool MainWindowDetails::is_minimizable() const {
    return gtk_window_get_type_hint(window_.gtk_window()) == GDK_WINDOW_TYPE_HINT_NORMAL;
}

// GTK has no switch of its own for maximizing: a window that cannot be resized cannot be
// maximized either.
bool MainWindowDetails::is_maximizable() const { return is_resizable(); }

bool MainWindowDetails::is_closable() const { return gtk_window_get_deletable(window_.gtk_window()); }

bool MainWindowDetails::is_enabled() const { return gtk_widget_get_sensitive(widget(window_)); }

bool MainWindowDetails::is_always_on_top() const {
    // A window that is not on the screen has no state with the window manager; what the
    // shell asked for is all there is then.
    GdkWindow* gdk_window = realized(window_);
    if (!gdk_window || !gtk_widget_get_mapped(widget(window_))) return window_.is_always_on_top();
    return window_manager_state(gdk_window, "_NET_WM_STATE_ABOVE");
}

std::string MainWindowDetails::title() const {
    const char* title = gtk_window_get_title(window_.gtk_window());
    return title ? title : "";
}

desktop::Theme MainWindowDetails::theme() const {
    GtkSettings* settings = gtk_widget_get_settings(widget(window_));
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    const GCharPtr owned_name(theme_name);
    const bool dark = prefer_dark || names_dark(theme_name);
    return dark ? desktop::Theme::dark : desktop::Theme::light;
}

void MainWindowDetails::start_dragging() {
    GdkWindow* gdk_window = realized(window_);
    if (!gdk_window) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    GdkModifierType state = GdkModifierType(0);
    gdk_device_get_state(pointer, gdk_window, nullptr, &state);
    // The move follows the button the user holds; with none held it would follow the
    // pointer until the next click, which is not what a page asking from a mousedown means.
    const GdkModifierType buttons[] = {GDK_BUTTON1_MASK, GDK_BUTTON2_MASK, GDK_BUTTON3_MASK};
    int button = 0;
    for (int i = 0; i < 3 && button == 0; ++i) {
        if (state & buttons[i]) button = i + 1;
    }
    if (button == 0) return;
    int root_x = 0;
    int root_y = 0;
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    gtk_window_begin_move_drag(window_.gtk_window(), button, root_x, root_y, gtk_get_current_event_time());
}

void MainWindowDetails::minimize() { gtk_window_iconify(window_.gtk_window()); }

void MainWindowDetails::edit(desktop::EditCommand command) {
    const char* name = WEBKIT_EDITING_COMMAND_COPY;
    switch (command) {
    case desktop::EditCommand::undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
    case desktop::EditCommand::redo: name = WEBKIT_EDITING_COMMAND_REDO; break;
    case desktop::EditCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
    case desktop::EditCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
    case desktop::EditCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
    case desktop::EditCommand::select_all: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    }
    webkit_web_view_execute_editing_command(window_.web_view(), name);
}

std::optional<PhysicalPosition> MainWindowDetails::webview_position() const {
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(window_.web_view()), widget(window_), 0, 0, &x, &y)) {
        return std::nullopt;
    }
    const int scale = window_.scale_factor();
    return PhysicalPosition{x * scale, y * scale};
}

std::optional<PhysicalSize> MainWindowDetails::webview_size() const {
    GtkWidget* view = GTK_WIDGET(window_.web_view());
    if (!gtk_widget_get_realized(view)) return std::nullopt;
    const int scale = window_.scale_factor();
    return PhysicalSize{pixels(gtk_widget_get_allocated_width(view), scale),
                        pixels(gtk_widget_get_allocated_height(view), scale)};
}

void MainWindowDetails::toggle_devtools() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(window_.web_view());
    if (!inspector) return;
    // The inspector has a web view of its own exactly while it is open.
    if (webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
}

}  // namespace dorvatak::gtk
