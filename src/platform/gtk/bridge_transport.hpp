#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/reply_stream.hpp"
#include "reply.hpp"

namespace dorvatak::gtk {

// Carries page calls from a web view's extension to the core and the replies back, and
// hands events to the page. It moves bytes; whether a call may run is the core's decision.
class BridgeTransport {
public:
    BridgeTransport(WebKitWebView* view, std::string webview_label, std::string window_label, desktop::Application& app,
                    desktop::ShellEvents& events);

    // A top-level document committed: only calls from a document of the same origin as this
    // address are taken from now on.
    void document_committed(std::string_view uri);
    bool send_event(std::string_view event, const Json& payload);

private:
    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    void handle_invoke(WebKitUserMessage* message);
    void handle_badge(WebKitUserMessage* message);

    WebKitWebView* view_;
    std::string webview_label_;
    std::string window_label_;
    std::string committed_url_;
    desktop::Application& app_;
    desktop::ShellEvents& events_;
    std::vector<SignalConnection> signals_;
    // Shared with the replies still to come, which may outlive the transport.
    std::shared_ptr<ReplyStreams> streams_;
};

// The directory of the shell's web-process extension: web-extensions beside the shell's
// program, in the build tree and in the package's private directory alike.
std::string web_extension_directory();

}  // namespace dorvatak::gtk
