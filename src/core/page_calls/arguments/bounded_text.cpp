/*
 * Puts a byte limit on top of the plain string decoders: an argument is decoded first and measured
 * after, so a missing key or a wrong type is rejected in the decoder's own words before its length
 * matters.
 */
#include "page_calls/arguments/bounded_text.hpp"

#include "page_calls/arguments/arguments.hpp"

namespace dorvatak::dispatch {

Result<Unit> within(std::string_view value, std::size_t limit, std::string_view command, std::string_view key) {
    // A value exactly at the limit passes: with 256, 256 bytes fit and 257 do not. Bytes count,
    // not characters, so 200 two-byte UTF-8 letters make 400.
    if (value.size() <= limit) return Unit{};
    return Result<Unit>::failure(invalid_args_text(command, key,
                                                   "the value is " + std::to_string(value.size()) +
                                                       " bytes long, longer than the " + std::to_string(limit) +
                                                       " bytes the shell keeps"));
}

Result<std::string> bounded_string_argument(const Payload& payload, std::string_view command, std::string_view key,
                                            std::size_t limit) {
    auto value = string_argument(payload, command, key);
    if (!value) return value;
    if (auto fits = within(value.value(), limit, command, key); !fits) {
        return Result<std::string>::failure(fits.error());
    }
    return value;
}

Result<std::optional<std::string>> optional_bounded_string_argument(const Payload& payload, std::string_view command,
                                                                    std::string_view key, std::size_t limit) {
    auto value = optional_string_argument(payload, command, key);
    // An absent or null member is a success with nothing to measure; it must leave here, before
    // the inner optional is dereferenced.
    if (!value || !value.value()) return value;
    if (auto fits = within(*value.value(), limit, command, key); !fits) {
        return Result<std::optional<std::string>>::failure(fits.error());
    }
    return value;
}

}  // namespace dorvatak::dispatch
