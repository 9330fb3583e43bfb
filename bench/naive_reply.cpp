// The naive large reply, for comparison only: a bare WebKitGTK window that answers a script
// message with the track as a JavaScript string built in the UI process, which is what a
// shell gets from WebKitGTK's message-with-reply API without a transport of its own.
// Usage: dorvatak_bench_naive_reply URL CERT.pem
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "music/music_library.hpp"

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    char* name = jsc_value_to_string(value);
    auto text = dorvatak::music::klasik_file(name);
    g_free(name);
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* answer = jsc_value_new_string(context, text ? text.value().c_str() : text.error().c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    gdk_set_allowed_backends("x11");
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    gchar* pem = nullptr;
    if (g_file_get_contents(argv[2], &pem, nullptr, nullptr)) {
        GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem, -1, nullptr);
        GUri* uri = g_uri_parse(argv[1], G_URI_FLAGS_NONE, nullptr);
        if (cert && uri) webkit_web_context_allow_tls_certificate_for_host(context, cert, g_uri_get_host(uri));
        g_free(pem);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "naive", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::naive", G_CALLBACK(on_message), nullptr);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_title(GTK_WINDOW(window), "naive");
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
