/*
 * Decodes the named arguments of a page call into C++ values and builds the texts that explain a
 * bad one. The public functions pair a key with a converter and go through one of two templates,
 * which look the member up first and convert it afterwards. Failures travel back in a Result with
 * the finished text, and answering the call is left to the caller. An optional argument may be
 * absent or null, but one of the wrong type is an error just as for a required one.
 */
#include "page_calls/arguments/arguments.hpp"

#include <limits>
#include <variant>

namespace dorvatak::dispatch {

namespace {

enum class Presence { required, optional };

std::string dump_number(const Json& value) { return value.dump(); }

// The member named `key`, or nullptr when an optional member is absent or null.
Result<const Json*> find_member(const Payload& payload, std::string_view command, std::string_view key,
                                Presence presence) {
    // A bytes payload has no keys, so the lookup fails even for an optional member. The test must
    // come first, since std::get below throws when the payload does not hold Json.
    if (std::holds_alternative<Bytes>(payload)) {
        return Result<const Json*>::failure(invalid_args_text(command, key, bytes_payload_reason(command, key)));
    }
    const Json& document = std::get<Json>(payload);
    const Json* member = nullptr;
    // A document that is no object, such as a list, is treated as one without the key: a required
    // member is then missing and an optional one absent.
    if (document.is_object()) {
        const auto found = document.find(key);
        if (found != document.end()) member = &*found;
    }
    if (presence == Presence::optional) {
        if (member != nullptr && member->is_null()) return nullptr;
        return member;
    }
    // A null sent by the page counts as present here, so the converters report it as a wrong type
    // and not as a missing key.
    if (member == nullptr) {
        return Result<const Json*>::failure(invalid_args_text(command, key, missing_key_reason(command, key)));
    }
    // The pointer leads into the payload, so it is valid only as long as the payload lives
    // unchanged.
    return member;
}

template <typename T>
Result<T> mismatch(const Json& found, std::string_view command, std::string_view key, std::string_view expected) {
    return Result<T>::failure(invalid_args_text(command, key, type_mismatch_reason(found, expected)));
}

Result<std::string> to_string(const Json& value, std::string_view command, std::string_view key) {
    if (!value.is_string()) return mismatch<std::string>(value, command, key, "a string");
    return value.get<std::string>();
}

// Integers are accepted as well as fractions; beyond 2 to the power of 53 they may be rounded,
// since a double cannot hold them all.
Result<double> to_number(const Json& value, std::string_view command, std::string_view key) {
    if (!value.is_number()) return mismatch<double>(value, command, key, "a number");
    return value.get<double>();
}

Result<bool> to_boolean(const Json& value, std::string_view command, std::string_view key) {
    if (!value.is_boolean()) return mismatch<bool>(value, command, key, "a boolean");
    return value.get<bool>();
}

Result<std::int64_t> to_integer(const Json& value, std::string_view command, std::string_view key) {
    // The JSON library calls unsigned values integers too, so they are excluded here and go
    // through the range check below. A parsed -5 is taken by this line, a parsed 5 by the next.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // 9223372036854775807 passes. One more still fits the unsigned type, but the cast would
        // turn it negative, so it is refused with the range in the text.
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(n);
        }
        return Result<std::int64_t>::failure(
            invalid_args_text(command, key,
                              "invalid value: " + describe_value(value) +
                                  ", expected an integer between -9223372036854775808 and 9223372036854775807"));
    }
    // The JSON type decides, not the value: 3.0 is a floating point number and fails here although
    // it is whole.
    return mismatch<std::int64_t>(value, command, key, "an integer");
}

// The converter must return a Result of T. Its argument can be dereferenced without a test,
// because a required lookup that succeeds never yields nullptr.
template <typename T, typename Convert>
Result<T> required(const Payload& payload, std::string_view command, std::string_view key, Convert convert) {
    auto member = find_member(payload, command, key, Presence::required);
    if (!member) return Result<T>::failure(member.error());
    return convert(*member.value(), command, key);
}

// Keeps three outcomes apart: a failure, an empty optional for a member that is absent or null,
// and a converted value.
template <typename T, typename Convert>
Result<std::optional<T>> optional(const Payload& payload, std::string_view command, std::string_view key,
                                  Convert convert) {
    auto member = find_member(payload, command, key, Presence::optional);
    if (!member) return Result<std::optional<T>>::failure(member.error());
    if (member.value() == nullptr) return std::optional<T>();
    auto converted = convert(*member.value(), command, key);
    // The error is wrapped anew because the converter's Result holds T, while this function
    // returns one that holds an optional.
    if (!converted) return Result<std::optional<T>>::failure(converted.error());
    return std::optional<T>(std::move(converted).value());
}

}  // namespace

// Puts a reason into the common frame. For key handler of event.listen with the missing-key
// reason, the text ends in: command event.listen missing required key handler.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

std::string nul_in_name_text(std::string_view what, std::string_view name) {
    // Escaped, so that the text shows every byte and carries no NUL of its own to cut it.
    const std::string quoted = Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text = "the ";
    text.append(what).append(" name ").append(quoted).append(" contains a NUL character");
    return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command).append(" missing required key ").append(key);
    return text;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return text;
}

// The number 5 where a string is wanted is described as an integer with its value, followed by:
// expected a string.
std::string type_mismatch_reason(const Json& found, std::string_view expected) {
    std::string text = "invalid type: ";
    text.append(describe_value(found)).append(", expected ").append(expected);
    return text;
}

// Scalars are described with their value, lists and maps by their kind alone, so a large structure
// does not end up in the text.
std::string describe_value(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + dump_number(value) + "`";
    case Json::value_t::number_float: return "floating point `" + dump_number(value) + "`";
    case Json::value_t::string:
        // The page may have sent any text; a broken sequence must not turn a rejection
        // into an exception.
        return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
    }
    // Reached for a discarded value, which has no JSON text to show.
    return "unit value";
}

Result<std::string> string_argument(const Payload& payload, std::string_view command, std::string_view key) {
    return required<std::string>(payload, command, key, to_string);
}

Result<double> number_argument(const Payload& payload, std::string_view command, std::string_view key) {
    return required<double>(payload, command, key, to_number);
}

Result<bool> boolean_argument(const Payload& payload, std::string_view command, std::string_view key) {
    return required<bool>(payload, command, key, to_boolean);
}

Result<std::int64_t> integer_argument(const Payload& payload, std::string_view command, std::string_view key) {
    return required<std::int64_t>(payload, command, key, to_integer);
}

// Does no conversion, so any JSON type passes, null included. The caller gets a pointer into its
// own payload and must keep that alive while using it.
Result<const Json*> json_argument(const Payload& payload, std::string_view command, std::string_view key) {
    return find_member(payload, command, key, Presence::required);
}

Result<std::optional<std::string>> optional_string_argument(const Payload& payload, std::string_view command,
                                                            std::string_view key) {
    return optional<std::string>(payload, command, key, to_string);
}

Result<std::optional<double>> optional_number_argument(const Payload& payload, std::string_view command,
                                                       std::string_view key) {
    return optional<double>(payload, command, key, to_number);
}

Result<std::optional<bool>> optional_boolean_argument(const Payload& payload, std::string_view command,
                                                      std::string_view key) {
    return optional<bool>(payload, command, key, to_boolean);
}

// The range and type rules are those of the required form: 3.0 is an error here, not an absent
// value.
Result<std::optional<std::int64_t>> optional_integer_argument(const Payload& payload, std::string_view command,
                                                              std::string_view key) {
    return optional<std::int64_t>(payload, command, key, to_integer);
}

}  // namespace dorvatak::dispatch
