#pragma once

#include <cstddef>

// The messages between the shell and its web-process extension, shared by both sides.
namespace dorvatak::bridge {

// Page → shell: (document address, operation name, is a byte payload, JSON arguments, bytes).
inline constexpr const char* invoke_message = "dorvatak.invoke";
inline constexpr const char* invoke_signature = "(ssbsay)";
// Shell → page, the reply to one invoke: (resolved, value is JSON, value, descriptor, length).
// A large text value travels over a stream socket instead, whose index in the message's
// descriptor list is the fourth field (-1 when the value is inline) and whose length in bytes
// is the last: the bytes then cross the process boundary once, without being serialized,
// validated and copied on each side, and the page's process reads them while they are
// still being written.
inline constexpr const char* reply_signature = "(bbsht)";
inline constexpr std::size_t inline_reply_limit = 64 * 1024;
// Shell → page: (event name, JSON payload).
inline constexpr const char* event_message = "dorvatak.event";
inline constexpr const char* event_signature = "(ss)";

// The mark of a web view whose pages get the bridge: a script message handler of this name,
// registered in a script world of this name that no page script can enter, on the web views
// of windows that have the bridge. The extension looks for it as each document starts; the
// engine hands every page its handlers when it creates the page, before any document. A page
// that a `window.open` made carries its opener's handlers in the web process, mark included;
// such a page has an opener, which the main window's never has.
inline constexpr const char* bridge_mark_handler = "dorvatakBridge";
inline constexpr const char* bridge_mark_world = "dorvatak-bridge-mark";

}  // namespace dorvatak::bridge
