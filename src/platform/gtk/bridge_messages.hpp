#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The messages between the shell and its web-process extension: each one's name, its
// GVariant signature, and the one encode and decode of it that both processes call, so that
// neither side can spell a field the other does not read. GLib only: the extension and the
// shell include different WebKit headers, and each wraps these parameters in its own
// WebKitUserMessage.
namespace dorvatak::bridge {

// Page → shell: one call of the page's.
inline constexpr const char* invoke_message = "dorvatak.invoke";
// (document address, operation name as a JSON string, is a byte payload, JSON arguments, bytes)
inline constexpr const char* invoke_signature = "(ssbsay)";

// A call as it crosses. The texts are NUL-terminated, as GVariant strings are, and point,
// like the bytes, into the caller's strings (encode) or the message's parameters (decode),
// which outlive them: a payload of several megabytes is then copied only into the message.
struct Invoke {
    // The document that made the call, as the engine named it when its window object was made.
    const char* address = "";
    // The name as a JSON string, so that every byte of it arrives, a NUL included.
    const char* command = "";
    bool is_bytes = false;
    // The JSON arguments; empty when the payload is bytes.
    const char* json = "";
    std::span<const std::uint8_t> bytes;
};

// The parameters of an invoke message, floating (as webkit_user_message_new takes them).
GVariant* encode_invoke(const Invoke& call);
// The call in `parameters`, or nothing when they are not an invoke's.
std::optional<Invoke> decode_invoke(GVariant* parameters);

// Shell → page, the reply to one invoke, sent under the invoke's name.
// (resolved, value is JSON, value, descriptor index, length)
// A large text value travels over a stream socket instead, whose index in the message's
// descriptor list is the fourth field (-1 when the value is inline) and whose length in bytes
// is the last: the bytes then cross the process boundary once, without being serialized,
// validated and copied on each side, and the page's process reads them while they are
// still being written.
inline constexpr const char* reply_signature = "(bbsht)";
inline constexpr std::size_t inline_reply_limit = 64 * 1024;

struct ReplyFields {
    bool resolved = false;
    bool is_json = true;
    const char* value = "null";
    // The index of the stream in the message's descriptor list, or -1 for an inline value.
    std::int32_t stream_index = -1;
    std::uint64_t stream_length = 0;
};

GVariant* encode_reply(const ReplyFields& reply);
// A reply whose value is inline.
inline GVariant* encode_inline_reply(bool resolved, bool is_json, const char* value) {
    return encode_reply(ReplyFields{resolved, is_json, value, -1, 0});
}
// A reply whose text comes over the stream at `stream_index`, `length` bytes long.
inline GVariant* encode_streamed_reply(bool resolved, std::int32_t stream_index, std::uint64_t length) {
    return encode_reply(ReplyFields{resolved, false, "", stream_index, length});
}
std::optional<ReplyFields> decode_reply(GVariant* parameters);

// Shell → page: one event. (event name, JSON payload)
inline constexpr const char* event_message = "dorvatak.event";
inline constexpr const char* event_signature = "(ss)";

struct Event {
    const char* name = "";
    const char* payload = "null";
};

GVariant* encode_event(const Event& event);
std::optional<Event> decode_event(GVariant* parameters);

// Page → shell: the document set or cleared the application's badge (the Badging API). No
// reply: the page's promise resolves as the call is made, as a browser's does.
inline constexpr const char* badge_message = "dorvatak.badge";
// (document address, kind, count)
inline constexpr const char* badge_signature = "(syt)";

struct Badge {
    enum class Kind : std::uint8_t { none = 0, dot = 1, count = 2 };
    // The document that set it, as the engine named it when its window object was made.
    const char* address = "";
    Kind kind = Kind::none;
    // Only for a count: 1 to 2^53 - 1.
    std::uint64_t count = 0;
};

GVariant* encode_badge(const Badge& badge);
// The badge in `parameters`, or nothing when they are not a badge's (an unknown kind included).
std::optional<Badge> decode_badge(GVariant* parameters);

// Shell → every web process: what the documents that may call the bridge read as
// window.dorvatak.desktop from now on. Sent to the processes that run, and given to each new
// one as the extension's initialization data. (record as JSON, origins of the documents that
// read it)
inline constexpr const char* desktop_message = "dorvatak.desktop";
inline constexpr const char* desktop_signature = "(sas)";

struct Desktop {
    std::string record = "null";
    // As the shell writes origins: "https://app.example", "https://app.example:8443".
    std::vector<std::string> origins;
};

GVariant* encode_desktop(const Desktop& desktop);
std::optional<Desktop> decode_desktop(GVariant* parameters);
// Whether the document at `address` is of one of `origins` and so reads the record. An
// address that merely begins like an origin ("https://app.example.evil/") is of another.
bool reads_desktop(std::string_view address, const std::vector<std::string>& origins);

// The mark of a web view whose pages get the bridge: a script message handler of this name,
// registered in a script world of this name that no page script can enter, on the web views
// of windows that have the bridge. The extension looks for it as each document starts; the
// engine hands every page its handlers when it creates the page, before any document. A page
// that a `window.open` made carries its opener's handlers in the web process, mark included;
// such a page has an opener, which the main window's never has.
inline constexpr const char* bridge_mark_handler = "dorvatakBridge";
inline constexpr const char* bridge_mark_world = "dorvatak-bridge-mark";

}  // namespace dorvatak::bridge
