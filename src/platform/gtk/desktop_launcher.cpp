/*
 * Opens an address in the desktop's default application without blocking; the outcome reaches
 * `launched`, which is silent on success and writes a line to stderr on failure, so the caller is
 * not told.
 */
#include "platform/gtk/desktop_launcher.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "text/texts.hpp"

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer opaque) {
    // Owns the copy made by `g_strdup` below, so it is freed on success as well as on failure.
    GCharPtr uri(static_cast<char*>(opaque));
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri_finish(result, out(error))) return;
    // The address is cut short: a page can make it as long as it likes.
    const std::string_view address = std::string_view(uri.get()).substr(0, 200);
    const std::string_view reason = error ? std::string_view(error->message) : text::text(text::Key::unknown_error);
    const std::string line = text::filled(text::Key::open_with_desktop_failed, {address, reason});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

void open_with_desktop(const std::string& uri, GtkWindow* parent) {
    GObjectPtr<GAppLaunchContext> context;
    if (parent) {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(parent));
        context =
            GObjectPtr<GAppLaunchContext>::adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    }
    // The callback runs after this function has returned, when the caller's `uri` may be gone, so
    // it gets its own copy.
    g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, &launched, g_strdup(uri.c_str()));
}

}  // namespace dorvatak::gtk
