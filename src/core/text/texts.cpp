/*
 * Looks a key up in its language's table and replaces the numbered marks in one left-to-right
 * pass, so a part that itself contains "{1}" is copied as it stands.
 */
#include "text/texts.hpp"

#include "text/language_tables.hpp"

namespace dorvatak::text {

std::string_view text_in(Language language, Key key) {
    switch (language) {
    case Language::turkish: return tables::turkish(key);
    }
    return {};
}

std::string filled(Key key, std::initializer_list<std::string_view> parts) { return filled_text(text(key), parts); }

std::string filled_text(std::string_view text, std::initializer_list<std::string_view> parts) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // A mark is "{", one digit from 1 and "}"; anything else is the text's own.
        if (text[at] == '{' && at + 2 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9' &&
            text[at + 2] == '}') {
            const auto index = static_cast<std::size_t>(text[at + 1] - '1');
            // A mark without a part vanishes: with two parts, "{3}" gives index 2 and adds
            // nothing.
            if (index < parts.size()) out += *(parts.begin() + index);
            at += 3;
            continue;
        }
        out += text[at++];
    }
    return out;
}

}  // namespace dorvatak::text
