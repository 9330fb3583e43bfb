#include "downloads/download_name.hpp"

#include <cstdint>

#include "text/utf8.hpp"

namespace dorvatak::downloads {

namespace {

// Decodes one code point of valid UTF-8 at `i`; returns its length.
std::size_t decode(std::string_view text, std::size_t i, char32_t& code_point) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (i + length > text.size()) length = text.size() - i;
    code_point = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return length;
}

bool is_unwanted(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;  // controls
    // Bidirectional marks, embeddings, overrides and isolates.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
        return true;
    }
    return c == 0xFEFF;  // a byte-order mark inside a name is invisible too
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Splits "report.final.pdf" into "report.final" and ".pdf"; a name that starts with its
// only dot has no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// Fits `stem` + `suffix` + `extension` into the byte limit by shortening the stem; an
// extension too long to keep is dropped with its stem's share.
std::string fit(std::string_view stem, std::string_view suffix, std::string_view extension) {
    constexpr std::size_t longest_kept_extension = 32;
    if (extension.size() > longest_kept_extension) extension = {};
    const std::size_t room = max_name_bytes - suffix.size() - extension.size();
    std::string out(utf8_prefix(stem, room));
    while (!out.empty() && is_space(out.back())) out.pop_back();
    return out + std::string(suffix) + std::string(extension);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    const std::string valid = text::to_valid_utf8(suggested);
    std::string_view last = valid;
    if (const std::size_t slash = last.find_last_of("/\\"); slash != std::string_view::npos) {
        last = last.substr(slash + 1);
    }
    std::string cleaned;
    for (std::size_t i = 0; i < last.size();) {
        char32_t c = 0;
        const std::size_t length = decode(last, i, c);
        if (!is_unwanted(c)) cleaned.append(last.substr(i, length));
        i += length;
    }
    std::size_t start = 0;
    while (start < cleaned.size() && (cleaned[start] == '.' || is_space(cleaned[start]))) ++start;
    std::size_t end = cleaned.size();
    while (end > start && is_space(cleaned[end - 1])) --end;
    const std::string_view name = std::string_view(cleaned).substr(start, end - start);
    if (name.empty()) return std::string(fallback_name);
    const auto [stem, extension] = split_extension(name);
    std::string result = name.size() <= max_name_bytes ? std::string(name) : fit(stem, {}, extension);
    // What is left must still be a name (a stem of only spaces cut to nothing).
    if (result.empty() || result.front() == '.') return std::string(fallback_name) + std::string(extension);
    return result;
}

std::string numbered_name(std::string_view name, unsigned n) {
    const auto [stem, extension] = split_extension(name);
    return fit(stem, " (" + std::to_string(n) + ")", extension);
}

std::optional<std::string> free_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
    if (!taken(std::string(name))) return std::string(name);
    constexpr unsigned attempts = 1000;
    for (unsigned n = 1; n <= attempts; ++n) {
        std::string candidate = numbered_name(name, n);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string partial_name(std::string_view name, std::string_view unique_part) {
    return "." + std::string(name) + "." + std::string(unique_part) + ".part";
}

}  // namespace dorvatak::downloads
