#include "keys/shell_keys.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace dorvatak::keys {
namespace {

struct KeyCase {
    Chord chord;
    std::optional<Command> command;
};

TEST(ShellKeys, TheKeysOfABrowserTab) {
    const KeyCase cases[] = {
        {{"r", true}, Command::reload},
        {{"r", true, true}, Command::reload_ignoring_cache},
        {{"f5"}, Command::reload},
        {{"f5", true}, Command::reload_ignoring_cache},
        {{"q", true}, Command::quit},
        {{"f11"}, Command::toggle_fullscreen},
        {{"i", true, true}, Command::inspector},
        {{"f", true}, Command::find},
        {{"plus", true, true}, Command::zoom_in},
        {{"equal", true}, Command::zoom_in},
        {{"kp_add", true}, Command::zoom_in},
        {{"minus", true}, Command::zoom_out},
        {{"kp_subtract", true}, Command::zoom_out},
        {{"0", true}, Command::zoom_reset},
        {{"kp_0", true}, Command::zoom_reset},
        // What stays the page's.
        {{"r"}, std::nullopt},
        {{"q"}, std::nullopt},
        {{"q", true, true}, std::nullopt},
        {{"i", true}, std::nullopt},
        {{"f", true, true}, std::nullopt},
        {{"r", true, false, true}, std::nullopt},  // Alt belongs to the page and input methods
        {{"f11", false, false, true}, std::nullopt},
        {{"0"}, std::nullopt},
        {{"p", true, false, true}, std::nullopt},  // the global shortcut is not a window key
        {{""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_for(c.chord), c.command) << c.chord.key << (c.chord.control ? " ctrl" : "")
                                                   << (c.chord.shift ? " shift" : "") << (c.chord.alt ? " alt" : "");
    }
}

TEST(ShellKeys, OnlyQuittingBypassesThePage) {
    for (auto command : {Command::reload, Command::reload_ignoring_cache, Command::toggle_fullscreen,
                         Command::inspector, Command::zoom_in, Command::zoom_out, Command::zoom_reset, Command::find}) {
        EXPECT_TRUE(page_sees_first(command));
    }
    EXPECT_FALSE(page_sees_first(Command::quit));
}

}  // namespace
}  // namespace dorvatak::keys
