/*
 * Turns the locale's settings into an ordered list of dictionary names without repeats. Each
 * LANGUAGE entry, then LANG, goes through dictionary_name, which cuts off encoding and modifier,
 * checks the shape and fills in a country where it knows one. An empty name means the entry is
 * skipped, and the fixed pair is used only when nothing was kept.
 */
#include "spelling/spell_languages.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace dorvatak::spelling {

namespace {

// The country a dictionary is usually installed for when the locale names only the language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> usual_country{{
    {"tr", "TR"},
    {"en", "US"},
    {"de", "DE"},
    {"fr", "FR"},
    {"es", "ES"},
    {"it", "IT"},
    {"nl", "NL"},
    {"pt", "PT"},
    {"ru", "RU"},
    {"pl", "PL"},
    {"sv", "SE"},
    {"da", "DK"},
}};

// The cast is needed because the <cctype> tests are undefined for negative values, which a
// non-ASCII char can have. Empty text fails here, though std::all_of alone would accept it.
bool all_of_class(std::string_view text, int (*test)(int)) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)); });
}

// "tr_TR.UTF-8@euro" → "tr_TR", "en" → "en_US", "C" → nothing.
std::string dictionary_name(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = locale.substr(0, locale.find('_'));
    if (language.size() < 2 || language.size() > 3 || !all_of_class(language, std::islower)) return {};
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        const std::string_view country = locale.substr(underscore + 1);
        if (country.size() != 2 || !all_of_class(country, std::isupper)) return {};
        return std::string(locale);
    }
    for (const auto& [name, country] : usual_country) {
        if (name == language) return std::string(language) + "_" + std::string(country);
    }
    // A language outside the table goes out without a country: "fi" stays "fi".
    return std::string(language);
}

}  // namespace

std::vector<std::string> spell_checking_languages(std::string_view language, std::string_view lang) {
    std::vector<std::string> names;
    auto add = [&names](std::string_view locale) {
        std::string name = dictionary_name(locale);
        // The first mention keeps its place: "tr:en" with LANG "tr_TR.UTF-8" gives tr_TR, en_US.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    while (!language.empty()) {
        const auto colon = language.find(':');
        add(language.substr(0, colon));
        // The last entry has no colon and empties the rest, which ends the loop.
        language = colon == std::string_view::npos ? std::string_view{} : language.substr(colon + 1);
    }
    add(lang);
    if (names.empty()) names = {"tr_TR", "en_US"};
    return names;
}

}  // namespace dorvatak::spelling
