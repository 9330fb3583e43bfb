#include "page_calls/page_json.hpp"

#include <cstddef>
#include <optional>

namespace dorvatak::bridge {

namespace {

// The code unit of a "\uXXXX" escape that starts at `at`, if one does.
std::optional<unsigned> escaped_unit(std::string_view json, std::size_t at) {
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = json[i];
        unit <<= 4;
        if (c >= '0' && c <= '9') {
            unit |= unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            unit |= unsigned(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            unit |= unsigned(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return unit;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string with_lone_surrogates_replaced(std::string_view json) {
    // "\ufffd" is as long as the escape it replaces, so the text keeps its length and every
    // offset a parser's error would name.
    constexpr std::string_view replacement = "\\ufffd";
    std::string out(json);
    std::size_t i = 0;
    while (i < json.size()) {
        // A backslash appears only inside strings in JSON, and every escape is read whole, so
        // "\\ud800" (an escaped backslash, then letters) is never taken for a surrogate.
        if (json[i] != '\\') {
            ++i;
            continue;
        }
        const auto unit = escaped_unit(json, i);
        if (!unit) {
            i += 2;
            continue;
        }
        if (is_high(*unit)) {
            const auto next = escaped_unit(json, i + 6);
            if (next && is_low(*next)) {
                i += 12;
                continue;
            }
        }
        if (is_high(*unit) || is_low(*unit)) out.replace(i, replacement.size(), replacement);
        i += 6;
    }
    return out;
}

Json parse_page_json(std::string_view json) {
    // Most calls hold no escape at all, and some carry megabytes: those are read in place.
    if (json.find("\\u") == std::string_view::npos) return Json::parse(json, nullptr, /*allow_exceptions=*/false);
    return Json::parse(with_lone_surrogates_replaced(json), nullptr, /*allow_exceptions=*/false);
}

}  // namespace dorvatak::bridge
