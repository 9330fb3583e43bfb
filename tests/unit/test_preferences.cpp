/*
 * Checks the way from a preferences file's text to values and back without touching a disk:
 * parse_preferences takes a pointer to the text, null when there is no file, and gives the
 * preferences with a needs_rewrite flag. What serialize_preferences writes is fed back to the
 * parser, which must return equal values and ask for no rewrite. Zoom stepping is checked on bare
 * numbers, since zoom_in and zoom_out take and return a level.
 */
#include "preferences/preferences.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dorvatak::preferences {
namespace {

struct FileCase {
    std::optional<std::string> text;
    double zoom;
    // Set where the text could not be used as it stood. A missing file or a missing zoom key takes
    // the default without it, and an unknown key beside a good zoom does not set it.
    bool rewritten;
};

TEST(Preferences, FilesOfEveryShapeGiveAUsableLevel) {
    // Clamping and rounding show in the numbers: 9 comes down to 3.0, -2 goes up to 0.3, and 1.23,
    // which is 12.3 tenths, becomes 12 tenths or 1.2.
    const FileCase cases[] = {
        {std::nullopt, 1.0, false},  // no file yet
        {"", 1.0, true},             // empty
        {"{\"zoom\": 1.5}", 1.5, false},
        {"{\"zoom\": 1.5", 1.0, true},       // truncated
        {"[1.5]", 1.0, true},                // the wrong shape
        {"{\"zoom\": \"1.5\"}", 1.0, true},  // the wrong type
        {"{\"zoom\": 9}", 3.0, true},        // out of range, clamped
        {"{\"zoom\": 0.01}", 0.3, true},
        {"{\"zoom\": -2}", 0.3, true},
        {"{\"zoom\": 1.23}", 1.2, true},  // off the grid
        {"{}", 1.0, false},
        {"{\"zoom\": 2, \"later\": true}", 2.0, false},  // what a newer shell writes
        {"\xff\xfe", 1.0, true},
    };
    for (const auto& c : cases) {
        const auto loaded = parse_preferences(c.text ? &*c.text : nullptr);
        EXPECT_DOUBLE_EQ(loaded.preferences.zoom, c.zoom) << c.text.value_or("(none)");
        EXPECT_EQ(loaded.needs_rewrite, c.rewritten) << c.text.value_or("(none)");
    }
}

TEST(Preferences, WrittenFileReadsBackTheSame) {
    // Counts in whole tenths with both limits included, since adding 0.1 over and over would drift
    // off the values the parser returns.
    for (int tenths = min_zoom_tenths; tenths <= max_zoom_tenths; ++tenths) {
        const Preferences written{tenths / 10.0};
        const std::string text = serialize_preferences(written);
        const auto loaded = parse_preferences(&text);
        EXPECT_EQ(loaded.preferences, written) << text;
        EXPECT_FALSE(loaded.needs_rewrite) << text;
    }
    // Without answers the permissions key is left out, though an empty object would also be read
    // without a rewrite.
    EXPECT_EQ(serialize_preferences(Preferences{}), "{\n  \"zoom\": 1.0\n}\n");
}

TEST(Preferences, PermissionAnswersOfEveryShape) {
    using permissions::Answer;
    using permissions::Kind;
    struct AnswersCase {
        std::string text;
        permissions::Answers answers;
        bool rewritten;
    };
    // One bad entry costs only itself: camera stays granted beside the unknown teleport. A
    // permissions value that is no object gives no answers at all.
    const AnswersCase cases[] = {
        {R"({"zoom": 1, "permissions": {"camera": "granted", "microphone": "denied"}})",
         {{Kind::camera, Answer::granted}, {Kind::microphone, Answer::denied}},
         false},
        {R"({"zoom": 1, "permissions": {"screen": "granted", "geolocation": "denied", "clipboard": "granted"}})",
         {{Kind::screen, Answer::granted}, {Kind::geolocation, Answer::denied}, {Kind::clipboard, Answer::granted}},
         false},
        {R"({"zoom": 1, "permissions": {}})", {}, false},
        // An answer of a kind this shell does not know, or an answer it cannot read, is
        // dropped: the user is asked again rather than granted by a guess.
        {R"({"zoom": 1, "permissions": {"camera": "granted", "teleport": "granted"}})",
         {{Kind::camera, Answer::granted}},
         true},
        {R"({"zoom": 1, "permissions": {"camera": "yes", "microphone": true, "screen": null}})", {}, true},
        {R"({"zoom": 1, "permissions": ["camera"]})", {}, true},
        {R"({"zoom": 1, "permissions": "granted"})", {}, true},
    };
    for (const auto& c : cases) {
        const auto loaded = parse_preferences(&c.text);
        EXPECT_EQ(loaded.preferences.permissions, c.answers) << c.text;
        EXPECT_EQ(loaded.needs_rewrite, c.rewritten) << c.text;
        EXPECT_DOUBLE_EQ(loaded.preferences.zoom, 1.0) << c.text;
    }
}

TEST(Preferences, PermissionAnswersReadBackTheSame) {
    Preferences written;
    written.zoom = 1.3;
    written.permissions = {{permissions::Kind::microphone, permissions::Answer::granted},
                           {permissions::Kind::geolocation, permissions::Answer::denied}};
    const std::string text = serialize_preferences(written);
    // The exact text fixes the layout: two-space indent, zoom first, a closing newline, and
    // microphone ahead of geolocation, so the kinds are not sorted by name.
    EXPECT_EQ(text,
              "{\n  \"zoom\": 1.3,\n  \"permissions\": {\n    \"microphone\": \"granted\",\n"
              "    \"geolocation\": \"denied\"\n  }\n}\n");
    const auto loaded = parse_preferences(&text);
    EXPECT_EQ(loaded.preferences, written);
    EXPECT_FALSE(loaded.needs_rewrite);
}

TEST(Preferences, ZoomStepsByTenthsWithinRange) {
    struct Step {
        double from;
        double in;
        double out;
    };
    // Snapping and clamping come before the step. 50 becomes 3.0 and then steps out to 2.9;
    // stepping first would give 49.9, clamped to 3.0.
    const Step steps[] = {
        {1.0, 1.1, 0.9}, {0.3, 0.4, 0.3}, {3.0, 3.0, 2.9},
        {2.9, 3.0, 2.8}, {0.4, 0.5, 0.3}, {1.04, 1.1, 0.9},  // a level off the grid snaps to it first
        {50, 3.0, 2.9},                                      // and one out of range comes back into it
    };
    for (const auto& s : steps) {
        EXPECT_DOUBLE_EQ(zoom_in(s.from), s.in) << s.from;
        EXPECT_DOUBLE_EQ(zoom_out(s.from), s.out) << s.from;
    }
    // Ten steps up and ten down come back to exactly 100 %.
    double level = 1.0;
    for (int i = 0; i < 10; ++i) level = zoom_in(level);
    EXPECT_DOUBLE_EQ(level, 2.0);
    for (int i = 0; i < 10; ++i) level = zoom_out(level);
    EXPECT_DOUBLE_EQ(level, 1.0);
}

}  // namespace
}  // namespace dorvatak::preferences
