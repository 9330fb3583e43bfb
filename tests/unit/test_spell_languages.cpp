#include "spelling/spell_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvatak::spelling {
namespace {

struct LocaleCase {
    std::string language;
    std::string lang;
    std::vector<std::string> dictionaries;
};

TEST(SpellLanguages, FromTheLocale) {
    using V = std::vector<std::string>;
    const LocaleCase cases[] = {
        {"", "tr_TR.UTF-8", V{"tr_TR"}},
        {"", "de_DE.UTF-8@euro", V{"de_DE"}},
        {"", "en_GB", V{"en_GB"}},
        {"", "tr", V{"tr_TR"}},
        {"", "en.UTF-8", V{"en_US"}},
        {"", "fi_FI.UTF-8", V{"fi_FI"}},
        {"", "fi", V{"fi"}},  // no usual country known: the engine matches what is installed
        {"tr:en_US", "tr_TR.UTF-8", V{"tr_TR", "en_US"}},
        {"de_AT:de:en", "de_AT.UTF-8", V{"de_AT", "de_DE", "en_US"}},
        {"en_US:tr", "en_US.UTF-8", V{"en_US", "tr_TR"}},  // no duplicates, first choice first
        {"::", "tr_TR.UTF-8", V{"tr_TR"}},
        // Nothing that names a language: Turkish and English.
        {"", "", V{"tr_TR", "en_US"}},
        {"", "C", V{"tr_TR", "en_US"}},
        {"", "C.UTF-8", V{"tr_TR", "en_US"}},
        {"", "POSIX", V{"tr_TR", "en_US"}},
        {"C", "C.UTF-8", V{"tr_TR", "en_US"}},
        // Junk is no language.
        {"../../etc", "TR_tr", V{"tr_TR", "en_US"}},
        {"", "tr_TURKEY", V{"tr_TR", "en_US"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spell_checking_languages(c.language, c.lang), c.dictionaries)
            << "LANGUAGE=" << c.language << " LANG=" << c.lang;
    }
}

}  // namespace
}  // namespace dorvatak::spelling
