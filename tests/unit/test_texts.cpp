/*
 * Checks the table of user-visible texts and the filling of their numbered marks. The first tests
 * walk the whole table, each language by each key, so a new language or key is covered without a
 * change here. The others check the shell's own language and how filled_text puts parts into a
 * text, which filled does for a text looked up by key.
 */
#include "text/texts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/utf8.hpp"

namespace dorvatak::text {
namespace {

// Holds only while the Key values run from 0 to key_count - 1 without gaps.
Key key_at(std::size_t index) { return static_cast<Key>(index); }

// The marks "{1}" … "{9}" a text holds.
std::set<char> marks_of(std::string_view text) {
    std::set<char> marks;
    // Written as at + 2 < size because size() - 2 would wrap round to a huge number for a text
    // shorter than two characters.
    for (std::size_t at = 0; at + 2 < text.size(); ++at) {
        if (text[at] == '{' && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '}') {
            marks.insert(text[at + 1]);
        }
    }
    return marks;
}

TEST(Texts, EveryKeyHasATextInEveryLanguage) {
    for (const Language language : all_languages) {
        for (std::size_t index = 0; index < key_count; ++index) {
            const std::string_view text = text_in(language, key_at(index));
            EXPECT_FALSE(text.empty()) << "language " << int(language) << ", key " << index;
            EXPECT_TRUE(is_valid_utf8(text)) << "language " << int(language) << ", key " << index;
        }
    }
}

TEST(Texts, EveryLanguageLeavesRoomForTheSameParts) {
    for (const Language language : all_languages) {
        for (std::size_t index = 0; index < key_count; ++index) {
            const auto marks = marks_of(text_in(language, key_at(index)));
            // Sets are compared, so a translation may reorder or repeat marks but not drop or add
            // one.
            EXPECT_EQ(marks, marks_of(text_in(shell_language, key_at(index))))
                << "language " << int(language) << ", key " << index;
            // The parts are numbered from one without a gap: a caller that passes n parts
            // fills every mark, and none is left standing in the text a user reads.
            std::set<char> contiguous;
            // Marks {1} and {3} make a set of two, which is compared with {1, 2} and fails.
            for (char mark = '1'; contiguous.size() < marks.size(); ++mark) contiguous.insert(mark);
            EXPECT_EQ(marks, contiguous) << "language " << int(language) << ", key " << index;
        }
    }
}

TEST(Texts, TheShellSpeaksTurkish) {
    EXPECT_EQ(shell_language, Language::turkish);
    EXPECT_EQ(text(Key::tray_show), "DorvaTak'ı Aç");
    EXPECT_EQ(text(Key::tray_quit), "Çıkış");
}

TEST(Texts, PartsGoWhereTheirMarksStand) {
    const struct {
        std::string_view text;
        std::initializer_list<std::string_view> parts;
        std::string filled;
    } cases[] = {
        {"no marks", {"a"}, "no marks"},
        {"{1} izin istiyor: {2}", {"https://a.example", "kamera"}, "https://a.example izin istiyor: kamera"},
        {"{2} then {1}", {"one", "two"}, "two then one"},
        {"{1}{1}", {"x"}, "xx"},
        {"missing {2}.", {"x"}, "missing ."},
        {"{0} {x} { 1} {1", {"p"}, "{0} {x} { 1} {1"},
        {"a part with a mark {1}", {"{2}", "not this"}, "a part with a mark {2}"},
        {"", {}, ""},
    };
    // A mark without a part becomes empty, spare parts are ignored, and "{0}" is no mark. A part's
    // own "{2}" stays as it is, so filled text is not scanned again.
    for (const auto& c : cases) EXPECT_EQ(filled_text(c.text, c.parts), c.filled) << c.text;
}

TEST(Texts, FilledLooksTheTextUp) { EXPECT_EQ(filled(Key::download_failed_body, {"a.pdf"}), "a.pdf indirilemedi."); }

}  // namespace
}  // namespace dorvatak::text
