/*
 * Passes a page's messages from a web view to the core and sends the core's answers back.
 * `on_message` sorts incoming messages by name. An invoke is decoded, joined with a sender built
 * from the labels and the committed address, and given to the core with a responder that ends in
 * `send_reply`, at once or later. A badge request takes the same sender but is not answered.
 * Events travel the other way through `send_event`, which waits for no response.
 */
#include "platform/gtk/bridge_transport.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "page_calls/page_json.hpp"
#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/reply_stream.hpp"
#include "platform/posix/launch_environment.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::gtk {

namespace {

// Picks one of three forms for a reply: long text as a file descriptor plus its length, other text
// inline, anything else inline as JSON. Text exactly `inline_reply_limit` long still goes inline;
// one unit more is streamed.
void send_reply(WebKitUserMessage* message, Reply reply, ReplyStreams& streams) {
    const bool resolved = reply.kind == Reply::Kind::resolved;
    if (reply.value.is_text()) {
        const std::size_t length = reply.value.text_length();
        if (length > bridge::inline_reply_limit) {
            if (const int fd = streams.start(std::move(reply.value)); fd >= 0) {
                // The list takes ownership of the descriptor and closes it when the list is freed,
                // so closing `fd` here as well would close it twice.
                GObjectPtr<GUnixFDList> fds = GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&fd, 1));
                webkit_user_message_send_reply(
                    message,
                    webkit_user_message_new_with_fd_list(
                        bridge::invoke_message, bridge::encode_streamed_reply(resolved, 0, length), fds.get()));
                return;
            }
        }
        const std::string text = reply.value.text();
        webkit_user_message_send_reply(
            message, webkit_user_message_new(bridge::invoke_message,
                                             bridge::encode_inline_reply(resolved, false, text.c_str())));
        return;
    }
    // The `true` flag marks the string as JSON. Without it the text "5" and the number 5 would
    // look alike to the receiver, since both are sent as the character 5.
    const std::string value = reply.value.dump();
    webkit_user_message_send_reply(
        message,
        webkit_user_message_new(bridge::invoke_message, bridge::encode_inline_reply(resolved, true, value.c_str())));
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
    // The handler receives a bare `this`, so it must not run once the transport is gone; the
    // connection is held as a member for that reason.
    signals_.emplace_back(view, "user-message-received", &BridgeTransport::on_message, this);
}

// Takes a copy, as `uri` is only a view. A message is matched with the address held when it is
// handled, not with the one held when the page sent it.
void BridgeTransport::document_committed(std::string_view uri) { committed_url_ = uri; }

// TRUE claims the message, even one that later proves malformed; FALSE leaves an unknown name to
// other handlers.
gboolean BridgeTransport::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, bridge::badge_message) == 0) {
        static_cast<BridgeTransport*>(self)->handle_badge(message);
        return TRUE;
    }
    if (g_strcmp0(name, bridge::invoke_message) != 0) return FALSE;
    static_cast<BridgeTransport*>(self)->handle_invoke(message);
    return TRUE;
}

// A badge that does not decode is dropped silently.
void BridgeTransport::handle_badge(WebKitUserMessage* message) {
    const auto badge = bridge::decode_badge(webkit_user_message_get_parameters(message));
    if (!badge) return;
    // A count of 3 becomes {count, 3}, while a count of 0 matches neither condition and leaves the
    // default badge.
    desktop::AppBadge wanted;
    if (badge->kind == bridge::Badge::Kind::dot) wanted.kind = desktop::AppBadge::Kind::dot;
    if (badge->kind == bridge::Badge::Kind::count && badge->count > 0)
        wanted = {desktop::AppBadge::Kind::count, badge->count};
    // Judged as a page call is: by the document that made it and the one on screen now.
    const desktop::PageSender sender{badge->address, window_label_, webview_label_, committed_url_};
    events_.badge_requested(app_, sender, wanted);
}

// Malformed calls are rejected here, before the core hears of them. A call that passes is answered
// only through its responder.
void BridgeTransport::handle_invoke(WebKitUserMessage* message) {
    // The signal only lends the message for the length of the handler, and the reply may come
    // after that, so a reference is taken here and later moved into the responder.
    auto retained = GObjectPtr<WebKitUserMessage>::retain(message);
    const std::string malformed(text::failure_text(text::Failure::malformed_bridge_message));
    // The views of `call` point into the message's parameters, which `retained` keeps.
    const auto call = bridge::decode_invoke(webkit_user_message_get_parameters(message));
    if (!call) {
        send_reply(message, Reply::rejected(FailureCode::failed, malformed), *streams_);
        return;
    }

    // The name travels as a JSON string, so that every byte of it arrives, a NUL included;
    // the core judges what it holds.
    const Json name = bridge::parse_page_json(call->command);
    if (!name.is_string()) {
        send_reply(message, Reply::rejected(FailureCode::failed, malformed), *streams_);
        return;
    }
    std::string command_name = name.get<std::string>();

    // Arguments that do not parse stay as the parser's "discarded" value for the core to refuse.
    Payload payload;
    if (call->is_bytes) {
        // Copied out, because the payload leaves with the invocation while `call` only views the
        // message's memory.
        payload = Bytes(call->bytes.begin(), call->bytes.end());
    } else {
        payload = bridge::parse_page_json(call->json);
    }

    // The extension reports the document that made the call; the core compares it with the
    // one on screen.
    const desktop::PageSender sender{call->address, window_label_, webview_label_, committed_url_};

    // Copies of the lambda below share this one reference to the message, which is released with
    // the last of them.
    auto shared = std::make_shared<GObjectPtr<WebKitUserMessage>>(std::move(retained));
    // Captures the streams rather than `this`, so a reply can still be sent after the transport is
    // destroyed. The fallback text needs the command's name, so it is built before the next
    // statement moves that name away.
    Responder responder([message = std::move(shared),
                         streams = streams_](Reply reply) { send_reply(message->get(), std::move(reply), *streams); },
                        text::filled_text(text::failure_text(text::Failure::dropped_without_reply), {command_name}));
    events_.invoke(app_, Invocation{std::move(command_name), std::move(payload), std::move(responder)}, sender);
}

bool BridgeTransport::send_event(std::string_view event, const Json& payload) {
    // With the default handler, `dump` throws on invalid UTF-8; `replace` puts U+FFFD in place of
    // the bad bytes, so the event still goes out.
    const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A string view need not end in a NUL, which `c_str()` below has to supply.
    const std::string name(event);
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new(bridge::event_message, bridge::encode_event({name.c_str(), text.c_str()})),
        nullptr, nullptr, nullptr);
    // Says only that the message was handed to WebKit; with no callback given, delivery is not
    // checked.
    return true;
}

// Returns an empty string when the program's path is unknown or the library is not there. A
// program at /opt/app/shell gives /opt/app/web-extensions.
std::string web_extension_directory() {
    const auto program = posix::program_path();
    if (!program) return {};
    // Beside the shell's program, in a build tree as in the package's private directory.
    const std::filesystem::path candidate = std::filesystem::path(*program).parent_path() / "web-extensions";
    std::error_code error;
    // The `error` overload does not throw, so a directory that cannot be examined counts as one
    // without the library.
    if (std::filesystem::exists(candidate / "libdorvatak-bridge.so", error)) return candidate.lexically_normal();
    return {};
}

}  // namespace dorvatak::gtk
