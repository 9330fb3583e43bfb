#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reply.hpp"
#include "result.hpp"

namespace dorvatak::dispatch {

// Decoding of one named argument of a page call. Every failure is the complete rejection
// text the page receives:
//
//   invalid args `<key>` for command `<command>`: <reason>
//
// where the reason is one of
//
//   command <command> missing required key <key>
//   command <command> expected a value for key <key> but the IPC call used a bytes payload
//   invalid type: <what was found>, expected <what was wanted>
//
// The found value is named as "null", "boolean `true`", "integer `-3`", "floating point
// `1.5`", "string \"400\"", "sequence" or "map"; the wanted type as "a string", "a number",
// "a boolean", "an integer" or "a JSON value".
//
// Payload members other than the key asked for are never looked at.

Result<std::string> string_argument(const Payload& payload, std::string_view command, std::string_view key);

// Any JSON number, integer or fractional; an integer becomes the nearest double.
Result<double> number_argument(const Payload& payload, std::string_view command, std::string_view key);

Result<bool> boolean_argument(const Payload& payload, std::string_view command, std::string_view key);

// A JSON integer that fits a signed 64-bit value. A fractional number is a type mismatch; an
// integer outside the range fails with "invalid value: integer `<n>`, expected an integer
// between -9223372036854775808 and 9223372036854775807".
Result<std::int64_t> integer_argument(const Payload& payload, std::string_view command, std::string_view key);

// The member's value as it stands, whatever its JSON type, for arguments with a structure of
// their own. The pointer refers into `payload`.
Result<const Json*> json_argument(const Payload& payload, std::string_view command, std::string_view key);

// Optional forms: an absent member, a JSON null and a payload that is not an object all
// yield nothing; a value of another type fails as in the required forms. A bytes payload
// still fails, because it cannot say whether the member was meant to be there.
Result<std::optional<std::string>> optional_string_argument(const Payload& payload, std::string_view command,
                                                            std::string_view key);
Result<std::optional<double>> optional_number_argument(const Payload& payload, std::string_view command,
                                                       std::string_view key);
Result<std::optional<bool>> optional_boolean_argument(const Payload& payload, std::string_view command,
                                                      std::string_view key);
Result<std::optional<std::int64_t>> optional_integer_argument(const Payload& payload, std::string_view command,
                                                              std::string_view key);

// The pieces of the texts above, for callers that check more than the JSON type (a range,
// an enumeration) and want their rejection to read like the others.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string bytes_payload_reason(std::string_view command, std::string_view key);
// "invalid type: <found>, expected <expected>", e.g. expected = "a string".
std::string type_mismatch_reason(const Json& found, std::string_view expected);
// How a value is named in the reasons: "integer `1`", "string \"a\"", "map", ...
std::string describe_value(const Json& value);
// A name that holds a NUL byte, as the page sent it, JSON-escaped:
//   the command name "show_window\u0000x" contains a NUL character
std::string nul_in_name_text(std::string_view what, std::string_view name);

}  // namespace dorvatak::dispatch
