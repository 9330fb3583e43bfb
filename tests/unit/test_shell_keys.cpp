/*
 * Checks how the shell shares keys and wheel turns with the page. command_for turns a chord into a
 * command or nothing, page_sees_first says whether that command waits for the page, and decide_key
 * gives the outcome for one pass: a key arrives, is offered to the page, and is acted on when it
 * comes back as left_by_page. Those three are tested one call at a time, while WheelZoom is tested
 * as a sequence, because it carries smooth scrolling over from one turn to the next.
 */
#include "keys/shell_keys.hpp"

#include <gtest/gtest.h>

#include "keys/wheel_zoom.hpp"

#include <optional>

namespace dorvatak::keys {
namespace {

// An empty command means the shell has no claim on the chord and the page keeps it.
struct KeyCase {
    Chord chord;
    std::optional<Command> command;
};

TEST(ShellKeys, TheKeysOfABrowserTab) {
    // A chord reads key, control, shift, alt, and what is left out is false: {"r", true, false,
    // true} is Ctrl+Alt+R. Modifiers must match exactly, so Ctrl+Q quits but Ctrl+Shift+Q stays
    // with the page.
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
    // The commands are listed by hand, so a new Command is not covered until it is added here.
    for (auto command : {Command::reload, Command::reload_ignoring_cache, Command::toggle_fullscreen,
                         Command::inspector, Command::zoom_in, Command::zoom_out, Command::zoom_reset, Command::find}) {
        EXPECT_TRUE(page_sees_first(command));
    }
    EXPECT_FALSE(page_sees_first(Command::quit));
}

TEST(ShellKeys, AKeyGoesToThePageFirstAndTheShellActsOnWhatThePageLeft) {
    // The command is set only with the verdict taken. A chord still to be offered to the page
    // carries none, so a caller cannot act on it too early.
    const struct {
        Chord chord;
        KeyPass pass;
        KeyVerdict verdict;
        std::optional<Command> command;
    } cases[] = {
        {{"r", true}, KeyPass::arriving, KeyVerdict::offer_to_page, std::nullopt},
        {{"r", true}, KeyPass::left_by_page, KeyVerdict::taken, Command::reload},
        {{"f", true}, KeyPass::arriving, KeyVerdict::offer_to_page, std::nullopt},
        {{"f", true}, KeyPass::left_by_page, KeyVerdict::taken, Command::find},
        {{"minus", true}, KeyPass::left_by_page, KeyVerdict::taken, Command::zoom_out},
        // Quitting never waits for the page.
        {{"q", true}, KeyPass::arriving, KeyVerdict::taken, Command::quit},
        {{"q", true}, KeyPass::left_by_page, KeyVerdict::taken, Command::quit},
        // Keys of the page's stay its own on either pass.
        {{"r"}, KeyPass::arriving, KeyVerdict::not_ours, std::nullopt},
        {{"a", true}, KeyPass::left_by_page, KeyVerdict::not_ours, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decision = decide_key(c.chord, c.pass);
        EXPECT_EQ(decision.verdict, c.verdict) << c.chord.key;
        EXPECT_EQ(decision.command, c.command) << c.chord.key;
    }
}

TEST(WheelZoom, CtrlAndTheWheelZoomAndSmoothScrollingAddsUpToWholeNotches) {
    using D = Wheel::Direction;
    using Steps = std::optional<std::vector<Command>>;
    // The rows are one sequence and their order matters. Positive smooth amounts zoom out: after
    // 1.2 gives one notch, 0.2 is left, and 0.2 - 2.5 = -2.3 gives two steps in. An empty list
    // means the turn is the shell's but moves no zoom; nullopt leaves the turn to the page.
    const struct {
        Wheel wheel;
        Steps steps;
    } turns[] = {
        {{D::up, 0, true}, Steps{{Command::zoom_in}}},
        {{D::down, 0, true}, Steps{{Command::zoom_out}}},
        {{D::left, 0, true}, Steps{std::vector<Command>{}}},
        // Without Ctrl, or with another modifier beside it, the page scrolls.
        {{D::up, 0, false}, std::nullopt},
        {{D::up, 0, true, true}, std::nullopt},
        {{D::up, 0, true, false, true}, std::nullopt},
        {{D::smooth, 0.4, true}, Steps{std::vector<Command>{}}},
        {{D::smooth, 0.4, true}, Steps{std::vector<Command>{}}},
        {{D::smooth, 0.4, true}, Steps{{Command::zoom_out}}},  // 1.2 so far: one notch, 0.2 left
        {{D::smooth, -2.5, true}, Steps{{Command::zoom_in, Command::zoom_in}}},
        {{D::smooth, 2.5, false}, std::nullopt},  // not counted: the page scrolled with it
    };
    // One object serves all the turns; a fresh one for each would never gather three turns of 0.4
    // into a notch.
    WheelZoom zoom;
    int turn = 0;
    for (const auto& t : turns) EXPECT_EQ(zoom.turned(t.wheel), t.steps) << "turn " << turn++;
}

}  // namespace
}  // namespace dorvatak::keys
