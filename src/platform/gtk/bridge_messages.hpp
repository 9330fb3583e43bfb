#pragma once

// The messages between the shell and its web-process extension, shared by both sides.
namespace dorvatak::bridge {

// Page → shell: (document address, operation name, is a byte payload, JSON arguments, bytes).
inline constexpr const char* invoke_message = "dorvatak.invoke";
inline constexpr const char* invoke_signature = "(ssbsay)";
// Shell → page, the reply to one invoke: (resolved, value is JSON, value).
inline constexpr const char* reply_signature = "(bbs)";
// Shell → page: (event name, JSON payload).
inline constexpr const char* event_message = "dorvatak.event";
inline constexpr const char* event_signature = "(ss)";

}  // namespace dorvatak::bridge
