#include "platform/gtk/desktop_launcher.hpp"

#include <cstdio>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer opaque) {
    GCharPtr uri(static_cast<char*>(opaque));
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri_finish(result, out(error))) return;
    std::fprintf(stderr, "DorvaTak: %.200s açılamadı: %s\n", uri.get(), error ? error->message : "bilinmeyen hata");
    std::fflush(stderr);
}

}  // namespace

void open_with_desktop(const std::string& uri, GtkWindow* parent) {
    GObjectPtr<GAppLaunchContext> context;
    if (parent) {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(parent));
        context = GObjectPtr<GAppLaunchContext>::adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    }
    g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, &launched, g_strdup(uri.c_str()));
}

}  // namespace dorvatak::gtk
