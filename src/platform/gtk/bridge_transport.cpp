#include "platform/gtk/bridge_transport.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "page_calls/page_json.hpp"
#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/reply_stream.hpp"
#include "platform/posix/launch_environment.hpp"

namespace dorvatak::gtk {

namespace {

void send_reply(WebKitUserMessage* message, Reply reply, ReplyStreams& streams) {
    const bool resolved = reply.kind == Reply::Kind::resolved;
    if (reply.value.is_text()) {
        const std::size_t length = reply.value.text_length();
        if (length > bridge::inline_reply_limit) {
            if (const int fd = streams.start(std::move(reply.value)); fd >= 0) {
                GObjectPtr<GUnixFDList> fds = GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&fd, 1));
                GVariant* parameters =
                    g_variant_new(bridge::reply_signature, resolved, FALSE, "", 0, static_cast<guint64>(length));
                webkit_user_message_send_reply(
                    message, webkit_user_message_new_with_fd_list(bridge::invoke_message, parameters, fds.get()));
                return;
            }
        }
        const std::string text = reply.value.text();
        GVariant* parameters = g_variant_new(bridge::reply_signature, resolved, FALSE, text.c_str(), -1, guint64{0});
        webkit_user_message_send_reply(message, webkit_user_message_new(bridge::invoke_message, parameters));
        return;
    }
    const std::string value = reply.value.dump();
    GVariant* parameters = g_variant_new(bridge::reply_signature, resolved, TRUE, value.c_str(), -1, guint64{0});
    webkit_user_message_send_reply(message, webkit_user_message_new(bridge::invoke_message, parameters));
}

}  // namespace

BridgeTransport::BridgeTransport(WebKitWebView* view, std::string webview_label, std::string window_label,
                                 desktop::Application& app, desktop::ShellEvents& events)
    : view_(view),
      webview_label_(std::move(webview_label)),
      window_label_(std::move(window_label)),
      app_(app),
      events_(events),
      streams_(std::make_shared<ReplyStreams>()) {
    signals_.emplace_back(view, "user-message-received", &BridgeTransport::on_message, this);
}

void BridgeTransport::document_committed(std::string_view uri) { committed_url_ = uri; }

gboolean BridgeTransport::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
    if (g_strcmp0(webkit_user_message_get_name(message), bridge::invoke_message) != 0) return FALSE;
    static_cast<BridgeTransport*>(self)->handle_invoke(message);
    return TRUE;
}

void BridgeTransport::handle_invoke(WebKitUserMessage* message) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto retained = GObjectPtr<WebKitUserMessage>::retain(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::invoke_signature))) {
        send_reply(message, Reply::rejected(FailureCode::failed, "malformed bridge message"), *streams_);
        return;
    }
    const char* url = nullptr;
    const char* command = nullptr;
    gboolean is_bytes = FALSE;
    const char* json = nullptr;
    GVariant* bytes_variant = nullptr;
    g_variant_get(parameters, "(&s&sb&s@ay)", &url, &command, &is_bytes, &json, &bytes_variant);
    GVariantPtr bytes_owner(bytes_variant);

    // The name travels as a JSON string, so that every byte of it arrives, a NUL included;
    // the core judges what it holds.
    const Json name = bridge::parse_page_json(command);
    if (!name.is_string()) {
        send_reply(message, Reply::rejected(FailureCode::failed, "malformed bridge message"), *streams_);
        return;
    }
    std::string command_name = name.get<std::string>();

    // Arguments that do not parse stay as the parser's "discarded" value for the core to refuse.
    Payload payload;
    if (is_bytes) {
        gsize length = 0;
        const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes_variant, &length, 1));
        payload = Bytes(data, data + length);
    } else {
        payload = bridge::parse_page_json(json);
    }

    // The extension reports the document that made the call; the core compares it with the
    // one on screen.
    const desktop::PageSender sender{url, window_label_, webview_label_, committed_url_};

    auto shared = std::make_shared<GObjectPtr<WebKitUserMessage>>(std::move(retained));
    Responder responder([message = std::move(shared),
                         streams = streams_](Reply reply) { send_reply(message->get(), std::move(reply), *streams); },
                        "Command " + command_name + " was dropped without a reply");
    events_.invoke(app_, Invocation{std::move(command_name), std::move(payload), std::move(responder)}, sender);
}

bool BridgeTransport::send_event(std::string_view event, const Json& payload) {
    const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    GVariant* parameters = g_variant_new("(ss)", std::string(event).c_str(), text.c_str());
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(bridge::event_message, parameters), nullptr,
                                         nullptr, nullptr);
    return true;
}

std::string web_extension_directory() {
    const auto program = posix::program_path();
    if (!program) return {};
    // Beside the shell's program, in a build tree as in the package's private directory.
    const std::filesystem::path candidate = std::filesystem::path(*program).parent_path() / "web-extensions";
    std::error_code error;
    if (std::filesystem::exists(candidate / "libdorvatak-bridge.so", error)) return candidate.lexically_normal();
    return {};
}

}  // namespace dorvatak::gtk
