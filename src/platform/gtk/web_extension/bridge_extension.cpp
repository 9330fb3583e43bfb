// The web-process half of the page bridge. It runs inside WebKit's web process and gives
// the top frame of each document the page-side bridge. Frames inside the page get nothing:
// no handler, no message channel, no global; and they may not ask for capture devices, the
// location or the clipboard: the top document gives each of its frames a policy that refuses
// them (frame_policy.js), and a frame that runs scripts finds the calls refused as well
// (frame_guard.js). Every call carries the address of the document
// that made it, as the engine names the document when its window object is made (nothing the
// page's scripts pass), and is refused when that document is no longer the one on screen.
#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/posix/descriptor.hpp"
#include "platform/posix/startup_marks.hpp"
#include "text/failure_texts.hpp"

extern "C" const std::uint8_t dorvatak_app_badge_js[];
extern "C" const std::uint8_t dorvatak_app_badge_js_end[];
extern "C" const std::uint8_t dorvatak_bridge_js[];
extern "C" const std::uint8_t dorvatak_bridge_js_end[];
extern "C" const std::uint8_t dorvatak_frame_guard_js[];
extern "C" const std::uint8_t dorvatak_frame_guard_js_end[];
extern "C" const std::uint8_t dorvatak_frame_policy_js[];
extern "C" const std::uint8_t dorvatak_frame_policy_js_end[];

namespace {

using dorvatak::gtk::GCharPtr;
using dorvatak::gtk::GErrorPtr;
using dorvatak::gtk::GObjectPtr;
using dorvatak::gtk::GObjectWatch;
using dorvatak::gtk::out;
using dorvatak::gtk::SourceId;
using dorvatak::text::Failure;
using dorvatak::text::failure_text;

// One per web page (a web view, as the web process sees it).
struct PageBridge {
    explicit PageBridge(WebKitWebPage* web_page) : page(web_page) {}
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Not a reference: the page holds the bridge (as its object data) and destroys it as it
    // goes, so the bridge never sees a page that has gone.
    WebKitWebPage* page;
    // Whether a document of this page ever had an opener: the page is then a window another
    // page opened, whatever it does with `window.opener` later.
    bool opened_by_a_page = false;
    // The document the bridge was last installed in, counted so that a function or a reply
    // of an earlier document can tell that it is stale. The back-forward cache is off in
    // this shell, so every document on screen went through an install.
    guint64 generation = 0;
    GObjectWatch<WebKitFrame> main_frame;
    GObjectPtr<JSCContext> context;
    GObjectPtr<JSCValue> settle;
    GObjectPtr<JSCValue> deliver;
    // Set only in a document that reads the desktop's record: gives it a new one.
    GObjectPtr<JSCValue> set_desktop;
    // The byte array that large replies are read into before the page decodes them, kept
    // for a few seconds after the last one: a page that plays track after track then reads
    // each into memory that is already there, and leaves the collector one large object
    // per reply (the string) instead of two.
    GObjectPtr<JSCValue> reply_buffer;
    // Declared last, so that it goes first: its callback finds the bridge whole.
    SourceId reply_buffer_release;

    void release_reply_buffer() {
        reply_buffer_release.reset();
        reply_buffer.reset();
    }
    void reset() {
        release_reply_buffer();
        settle.reset();
        deliver.reset();
        set_desktop.reset();
        context.reset();
        ++generation;
    }

    // Whether the document of `token_generation` is the one on screen now.
    bool is_current(guint64 token_generation) const {
        if (token_generation != generation || !context) return false;
        WebKitFrame* frame = main_frame.get();
        if (!frame) return false;
        const auto now = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context(frame));
        return now.get() == context.get();
    }
};

// The bridge of a page, shared with the functions and replies of its documents: they hold
// it weakly, since a document's function lives as long as the collector keeps it and a reply
// may come back after the page has gone.
using SharedBridge = std::shared_ptr<PageBridge>;
using WeakBridge = std::weak_ptr<PageBridge>;

constexpr const char* bridge_key = "dorvatak-bridge";

// What this web process knows beyond its pages: the shell's own world, and the record of the
// desktop that new documents of the origins it names read. Owned by the extension, which
// lives as long as the process.
struct ProcessState {
    ProcessState()
        : mark_world(GObjectPtr<WebKitScriptWorld>::adopt(
              webkit_script_world_new_with_name(dorvatak::bridge::bridge_mark_world))) {}
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // Where the bridge's mark is read and frames get their policy.
    GObjectPtr<WebKitScriptWorld> mark_world;
    dorvatak::bridge::Desktop desktop;
    // The pages of this process, held weakly: each goes with its web page.
    std::vector<WeakBridge> pages;
};

PageBridge* bridge_of(WebKitWebPage* page) {
    auto* shared = static_cast<SharedBridge*>(g_object_get_data(G_OBJECT(page), bridge_key));
    return shared ? shared->get() : nullptr;
}

// What a native post function knows about the document it was made for.
struct DocumentToken {
    WeakBridge page_bridge;
    guint64 generation;
    // The document's address as the engine named it when the document's window object was
    // made: what every call of this document is judged by.
    std::string address;
};

struct PendingCall {
    WeakBridge page_bridge;
    guint64 generation;
    double id;
};

std::string valid_utf8(const char* text) {
    if (!text) return {};
    if (g_utf8_validate(text, -1, nullptr)) return text;
    return GCharPtr(g_utf8_make_valid(text, -1)).get();
}

// The text of a value of the page's, as valid UTF-8.
std::string page_text(JSCValue* value) { return valid_utf8(GCharPtr(jsc_value_to_string(value)).get()); }

void call_settle(PageBridge& bridge, double id, gboolean resolved, const char* value, gboolean is_json) {
    if (!bridge.settle) return;
    GObjectPtr<JSCValue>::adopt(jsc_value_function_call(bridge.settle.get(), G_TYPE_DOUBLE, id, G_TYPE_BOOLEAN,
                                                        resolved, G_TYPE_STRING, value, G_TYPE_BOOLEAN, is_json,
                                                        G_TYPE_NONE));
}

void call_settle_with(PageBridge& bridge, double id, gboolean resolved, JSCValue* value) {
    if (!bridge.settle) return;
    GObjectPtr<JSCValue>::adopt(jsc_value_function_call(bridge.settle.get(), G_TYPE_DOUBLE, id, G_TYPE_BOOLEAN,
                                                        resolved, JSC_TYPE_VALUE, value, G_TYPE_BOOLEAN, FALSE,
                                                        G_TYPE_NONE));
}

// A rejection whose text is the shell's own: the page reads it as a string, as it would the
// same text sent as JSON.
void reject_with(PageBridge& bridge, double id, Failure failure) {
    call_settle(bridge, id, FALSE, std::string(failure_text(failure)).c_str(), FALSE);
}

constexpr guint reply_buffer_seconds = 5;

// A byte array of `size` bytes in the page's context for the next large reply: the kept
// one, or a view of its first `size` bytes, or a new one that is kept from now on.
GObjectPtr<JSCValue> reply_target(PageBridge& bridge, std::size_t size) {
    gsize kept = 0;
    if (bridge.reply_buffer) jsc_value_typed_array_get_data(bridge.reply_buffer.get(), &kept);
    if (!bridge.reply_buffer || kept < size) {
        bridge.release_reply_buffer();
        bridge.reply_buffer.reset(jsc_value_new_typed_array(bridge.context.get(), JSC_TYPED_ARRAY_UINT8, size));
        if (!bridge.reply_buffer) return {};
        kept = size;
    }
    // The bridge owns the source, which goes with it: the callback never sees a bridge that
    // has gone.
    bridge.reply_buffer_release.reset(g_timeout_add_seconds(
        reply_buffer_seconds,
        [](gpointer data) -> gboolean {
            auto* owner = static_cast<PageBridge*>(data);
            owner->reply_buffer_release.ended();
            owner->release_reply_buffer();
            return G_SOURCE_REMOVE;
        },
        &bridge));
    if (kept == size) return GObjectPtr<JSCValue>::retain(bridge.reply_buffer.get());
    const auto buffer = GObjectPtr<JSCValue>::adopt(jsc_value_typed_array_get_buffer(bridge.reply_buffer.get()));
    if (!buffer) return {};
    return GObjectPtr<JSCValue>::adopt(
        jsc_value_new_typed_array_with_buffer(buffer.get(), JSC_TYPED_ARRAY_UINT8, 0, size));
}

// The text of a reply that comes over a stream, `length` bytes, read straight into a byte
// array of the page's own as the shell writes it (the engine keeps script memory in cages
// of its own, so nothing from outside can back the array); the page turns it into a string
// in one pass. A stream that ends early, or stalls, fails the call.
GObjectPtr<JSCValue> string_from_stream(PageBridge& bridge, WebKitUserMessage* reply, gint32 index, guint64 length) {
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    if (!fds || index < 0 || index >= g_unix_fd_list_get_length(fds) || length == 0) return {};
    const dorvatak::posix::Descriptor fd(g_unix_fd_list_get(fds, index, nullptr));
    if (fd.get() < 0) return {};
    const timeval stall{10, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &stall, sizeof stall);
    const auto size = static_cast<std::size_t>(length);
    auto array = reply_target(bridge, size);
    gsize array_length = 0;
    auto* target = static_cast<char*>(array ? jsc_value_typed_array_get_data(array.get(), &array_length) : nullptr);
    std::size_t done = 0;
    while (target && array_length == size && done < size) {
        const ssize_t n = read(fd.get(), target + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done != size) return {};
    return array;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GErrorPtr error;
    const auto reply = GObjectPtr<WebKitUserMessage>::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, out(error)));
    // A reply for a document that has gone is dropped with it.
    const SharedBridge bridge = call->page_bridge.lock();
    if (!bridge || !bridge->settle || bridge->generation != call->generation) return;
    if (!reply) return reject_with(*bridge, call->id, Failure::shell_did_not_answer);
    // Parameters of another shape settle the call as a rejection without a value.
    const auto fields = dorvatak::bridge::decode_reply(webkit_user_message_get_parameters(reply.get()))
                            .value_or(dorvatak::bridge::ReplyFields{});
    if (fields.stream_index < 0) {
        return call_settle(*bridge, call->id, fields.resolved, fields.value, fields.is_json);
    }
    const auto text = string_from_stream(*bridge, reply.get(), fields.stream_index, fields.stream_length);
    if (!text) return reject_with(*bridge, call->id, Failure::reply_unreadable);
    call_settle_with(*bridge, call->id, fields.resolved, text.get());
}

// post(id, command, json, bytes): called by the page-side bridge for each invoke().
void native_post(GPtrArray* arguments, gpointer data) {
    const auto* token = static_cast<const DocumentToken*>(data);
    if (arguments->len < 4) return;
    auto* id_value = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
    auto* command_value = static_cast<JSCValue*>(g_ptr_array_index(arguments, 1));
    auto* json_value = static_cast<JSCValue*>(g_ptr_array_index(arguments, 2));
    auto* bytes_value = static_cast<JSCValue*>(g_ptr_array_index(arguments, 3));
    const double id = jsc_value_to_double(id_value);

    const SharedBridge bridge = token->page_bridge.lock();
    if (!bridge || !bridge->is_current(token->generation)) {
        // A document that is no longer on screen keeps no rights; its call is not sent.
        if (JSCContext* context = jsc_context_get_current()) {
            const std::string text(failure_text(Failure::page_changed));
            const auto exception = GObjectPtr<JSCException>::adopt(jsc_exception_new(context, text.c_str()));
            jsc_context_throw_exception(context, exception.get());
        }
        return;
    }

    const std::string command = page_text(command_value);
    dorvatak::bridge::Invoke call{token->address.c_str(), command.c_str(), false, "", {}};
    std::string json;
    if (jsc_value_is_typed_array(bytes_value)) {
        gsize length = 0;
        call.is_bytes = true;
        call.bytes = {static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(bytes_value, &length)), length};
    } else {
        json = jsc_value_is_string(json_value) ? page_text(json_value) : "null";
        call.json = json.c_str();
    }
    // The message is floating; sending it takes it over.
    WebKitUserMessage* message =
        webkit_user_message_new(dorvatak::bridge::invoke_message, dorvatak::bridge::encode_invoke(call));
    // The call's record goes to on_reply, which takes it back whatever the reply.
    auto pending = std::make_unique<PendingCall>(PendingCall{bridge, token->generation, id});
    webkit_web_page_send_message_to_view(bridge->page, message, nullptr, on_reply, pending.release());
}

// badge(kind, count): the document set or cleared the application's badge. Not sent for a
// document that is no longer on screen; the page's promise has resolved either way.
void native_badge(GPtrArray* arguments, gpointer data) {
    const auto* token = static_cast<const DocumentToken*>(data);
    if (arguments->len < 2) return;
    const SharedBridge bridge = token->page_bridge.lock();
    if (!bridge || !bridge->is_current(token->generation)) return;
    const double kind = jsc_value_to_double(static_cast<JSCValue*>(g_ptr_array_index(arguments, 0)));
    const double count = jsc_value_to_double(static_cast<JSCValue*>(g_ptr_array_index(arguments, 1)));
    // The page's script has converted the count already; what is not a whole number in range
    // is sent as no badge at all.
    dorvatak::bridge::Badge badge{token->address.c_str(), dorvatak::bridge::Badge::Kind::none, 0};
    constexpr double largest = 9007199254740991.0;
    if (kind == 1) badge.kind = dorvatak::bridge::Badge::Kind::dot;
    if (kind == 2 && count >= 1 && count <= largest && count == std::trunc(count)) {
        badge.kind = dorvatak::bridge::Badge::Kind::count;
        badge.count = static_cast<std::uint64_t>(count);
    }
    webkit_web_page_send_message_to_view(
        bridge->page, webkit_user_message_new(dorvatak::bridge::badge_message, dorvatak::bridge::encode_badge(badge)),
        nullptr, nullptr, nullptr);
}

// Defines the Badging API in the frame's document, before its own scripts: with `send`
// (a function of the document's) for the top document that has the bridge, without for
// every other one, whose calls resolve and change nothing.
void define_badging(WebKitScriptWorld* world, WebKitFrame* frame, JSCValue* send) {
    const auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto length = static_cast<gssize>(dorvatak_app_badge_js_end - dorvatak_app_badge_js);
    const auto factory = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate_with_source_uri(
        context.get(), reinterpret_cast<const char*>(dorvatak_app_badge_js), length, "dorvatak://app_badge.js", 1));
    if (!factory || !jsc_value_is_function(factory.get())) return;
    const auto none = GObjectPtr<JSCValue>::adopt(jsc_value_new_null(context.get()));
    GObjectPtr<JSCValue>::adopt(
        jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, send ? send : none.get(), G_TYPE_NONE));
}

void install(const SharedBridge& bridge, const ProcessState& process, WebKitScriptWorld* world, WebKitFrame* frame) {
    bridge->reset();
    bridge->main_frame.reset(frame);
    auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto length = static_cast<gssize>(dorvatak_bridge_js_end - dorvatak_bridge_js);
    const auto factory = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate_with_source_uri(
        context.get(), reinterpret_cast<const char*>(dorvatak_bridge_js), length, "dorvatak://bridge.js", 1));
    // Read now, as the document is new: later the frame's address is that of whatever it is
    // loading (the shell's retry of the application behind its offline page, say), not that
    // of the document on screen.
    const char* uri = webkit_frame_get_uri(frame);
    // The function owns its token; the engine destroys it with the function.
    auto token = std::make_unique<DocumentToken>(DocumentToken{bridge, bridge->generation, uri ? uri : ""});
    const auto post = GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
        context.get(), "post", G_CALLBACK(native_post), token.release(),
        [](gpointer p) { delete static_cast<DocumentToken*>(p); }, G_TYPE_NONE));
    // Only the documents that may call the bridge learn what the desktop can do; any other
    // gets no desktop at all (an empty text).
    const bool reads_desktop = dorvatak::bridge::reads_desktop(uri ? uri : "", process.desktop.origins);
    const std::string desktop = reads_desktop ? process.desktop.record : "";
    const auto hooks = GObjectPtr<JSCValue>::adopt(
        factory ? jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, post.get(), G_TYPE_STRING, DORVATAK_VERSION,
                                          G_TYPE_STRING, desktop.c_str(), G_TYPE_NONE)
                : nullptr);
    if (hooks && jsc_value_is_object(hooks.get())) {
        bridge->settle = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(hooks.get(), "settle"));
        bridge->deliver = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(hooks.get(), "deliver"));
        if (reads_desktop) {
            bridge->set_desktop = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(hooks.get(), "setDesktop"));
        }
        bridge->context = std::move(context);
    }
    auto badge_token = std::make_unique<DocumentToken>(DocumentToken{bridge, bridge->generation, uri ? uri : ""});
    const auto context_now = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto send = GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
        context_now.get(), "badge", G_CALLBACK(native_badge), badge_token.release(),
        [](gpointer p) { delete static_cast<DocumentToken*>(p); }, G_TYPE_NONE));
    define_badging(world, frame, send.get());
}

// Runs before any of the frame's own scripts can, as the frame's window object is new.
void guard_inner_frame(WebKitScriptWorld* world, WebKitFrame* frame) {
    const auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto length = static_cast<gssize>(dorvatak_frame_guard_js_end - dorvatak_frame_guard_js);
    GObjectPtr<JSCValue>::adopt(jsc_context_evaluate_with_source_uri(
        context.get(), reinterpret_cast<const char*>(dorvatak_frame_guard_js), length, "dorvatak://frame_guard.js", 1));
}

// Runs in the shell's own world of a new document, before the document's scripts: the top
// document's frames, and theirs in turn wherever a frame runs scripts (one that runs none
// inherits what its embedder was given).
void restrict_frames_of(WebKitScriptWorld* shell_world, WebKitFrame* frame) {
    const auto context =
        GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, shell_world));
    const auto length = static_cast<gssize>(dorvatak_frame_policy_js_end - dorvatak_frame_policy_js);
    GObjectPtr<JSCValue>::adopt(
        jsc_context_evaluate_with_source_uri(context.get(), reinterpret_cast<const char*>(dorvatak_frame_policy_js),
                                             length, "dorvatak://frame_policy.js", 1));
}

// Whether the web view of `frame` carries the bridge's mark: its handler, visible only in the
// mark's own world, where no page script runs.
bool carries_bridge_mark(WebKitScriptWorld* mark_world, WebKitFrame* frame) {
    const auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, mark_world));
    const std::string probe = std::string(
                                  "typeof webkit === 'object' && typeof webkit.messageHandlers === 'object' && "
                                  "typeof webkit.messageHandlers.") +
                              dorvatak::bridge::bridge_mark_handler + " === 'object'";
    const auto found = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context.get(), probe.c_str(), -1));
    return found && jsc_value_to_boolean(found.get());
}

// Whether the document of `frame` has an opener, read in the mark's world, where no page
// script can replace what `window.opener` reads.
bool has_opener(WebKitScriptWorld* mark_world, WebKitFrame* frame) {
    const auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, mark_world));
    const auto found = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context.get(), "window.opener !== null", -1));
    return found && jsc_value_to_boolean(found.get());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
    const auto& process = *static_cast<const ProcessState*>(data);
    WebKitScriptWorld* mark_world = process.mark_world.get();
    restrict_frames_of(mark_world, frame);
    if (!webkit_frame_is_main_frame(frame)) {
        define_badging(world, frame, nullptr);
        return guard_inner_frame(world, frame);
    }
    auto* shared = static_cast<SharedBridge*>(g_object_get_data(G_OBJECT(page), bridge_key));
    if (!shared) return;
    PageBridge* bridge = shared->get();
    // Windows other than the main one (pop-ups, the application's new windows) get no
    // bridge at all: not even an object that would tell their sites the shell is there.
    if (!bridge->opened_by_a_page && has_opener(mark_world, frame)) bridge->opened_by_a_page = true;
    // A new page's initial empty document gets none either: no document of the shell's or
    // the application's is one.
    const char* uri = webkit_frame_get_uri(frame);
    if (uri && *uri) dorvatak::posix::mark_startup("web", "document-scripts");
    if (!bridge->opened_by_a_page && uri && *uri && carries_bridge_mark(mark_world, frame)) {
        return install(*shared, process, world, frame);
    }
    define_badging(world, frame, nullptr);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), dorvatak::bridge::event_message) != 0) return FALSE;
    PageBridge* bridge = bridge_of(page);
    const auto event = dorvatak::bridge::decode_event(webkit_user_message_get_parameters(message));
    if (!bridge || !bridge->deliver || !event) return TRUE;
    GObjectPtr<JSCValue>::adopt(jsc_value_function_call(bridge->deliver.get(), G_TYPE_STRING, event->name,
                                                        G_TYPE_STRING, event->payload, G_TYPE_NONE));
    return TRUE;
}

// A development build writes what the page logs to the console to standard error, one line a
// message, so that a page developer sees it in the terminal that started the shell. The web
// process shares the shell's standard error.
void on_console_message(WebKitWebPage*, WebKitConsoleMessage* message, gpointer) {
    const char* level = "log";
    switch (webkit_console_message_get_level(message)) {
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR: level = "error"; break;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING: level = "warning"; break;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_DEBUG: level = "debug"; break;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_INFO: level = "info"; break;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_LOG: break;
    }
    // WebKit hands over the text of the message's first argument.
    const char* source = webkit_console_message_get_source_id(message);
    if (source && *source) {
        g_printerr("console %s: %s (%s:%u)\n", level, webkit_console_message_get_text(message), source,
                   webkit_console_message_get_line(message));
    } else {
        g_printerr("console %s: %s\n", level, webkit_console_message_get_text(message));
    }
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    auto bridge = std::make_shared<PageBridge>(page);
    auto& pages = static_cast<ProcessState*>(data)->pages;
    std::erase_if(pages, [](const WeakBridge& known) { return known.expired(); });
    pages.emplace_back(bridge);
    g_object_set_data_full(G_OBJECT(page), bridge_key, new SharedBridge(std::move(bridge)),
                           [](gpointer p) { delete static_cast<SharedBridge*>(p); });
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
    if (DORVATAK_CONSOLE_TO_STDERR)
        g_signal_connect(page, "console-message-sent", G_CALLBACK(on_console_message), nullptr);
}

// A new record of the desktop: the documents on screen that read it get it now, and those made
// from now on read it from the start. The shell sends it before the event that tells of it,
// over the same connection, so a listener already reads the new record.
gboolean on_extension_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), dorvatak::bridge::desktop_message) != 0) return FALSE;
    auto desktop = dorvatak::bridge::decode_desktop(webkit_user_message_get_parameters(message));
    if (!desktop) return TRUE;
    auto& process = *static_cast<ProcessState*>(data);
    process.desktop = std::move(*desktop);
    for (const WeakBridge& page : process.pages) {
        const SharedBridge bridge = page.lock();
        if (!bridge || !bridge->set_desktop) continue;
        GObjectPtr<JSCValue>::adopt(jsc_value_function_call(bridge->set_desktop.get(), G_TYPE_STRING,
                                                            process.desktop.record.c_str(), G_TYPE_NONE));
    }
    return TRUE;
}

}  // namespace

// The shell hands each new web process the record of the desktop as it stands.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
    dorvatak::posix::mark_startup("web", "extension-loaded");
    // The extension owns it, and lives as long as the web process.
    auto* process = new ProcessState();
    g_object_set_data_full(G_OBJECT(extension), "dorvatak-process", process,
                           [](gpointer p) { delete static_cast<ProcessState*>(p); });
    if (auto desktop = dorvatak::bridge::decode_desktop(const_cast<GVariant*>(user_data))) {
        process->desktop = std::move(*desktop);
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), process);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(on_extension_message), process);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     process);
}
