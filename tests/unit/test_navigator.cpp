/*
 * Feeds the navigator hand-built facts about navigations, loads, new windows, lost web processes
 * and network changes, and checks the verdicts it answers with. The fixture's clock moves only
 * when a test moves it, so waits of up to a minute cost no real time. Within a test the calls
 * share one navigator and their order matters, because opened windows, spent clicks, failures and
 * notices carry over from one call to the next. The tables build a new navigator for each row, so
 * no such state passes between rows.
 */
#include "navigation/navigator.hpp"

#include <gtest/gtest.h>

#include "text/texts.hpp"

// The core's handlers of the desktop's navigation facts, driven with the facts the GTK backend
// reports from the engine's signals.
namespace dorvatak::navigation {
namespace {

using desktop::NavigationVerdict;
using Engine = NavigationVerdict::Engine;
using Stage = desktop::LoadFact::Stage;
using Kind = desktop::WindowReadyVerdict::Kind;
using namespace std::chrono_literals;

const AppScope scope("https://app.example.com", "dorvatak://localhost", {"https://idp.test"});
constexpr const char* app = "https://app.example.com/";

// A navigator whose clock the test moves.
struct Fixture {
    // The navigator's clock reads this member through the captured `this`, so a fixture has to
    // stay where it was made: a copy's navigator would go on reading the original's time.
    Navigator::Clock::time_point now{};
    Navigator navigator{scope, "main", [this] { return now; }};

    // A window the page opened from the main window with a click, before its features are read.
    std::string open_popup(const std::string& address) {
        // The last flag is the click; NewWindowsComeOneAGesture passes false there and is refused.
        // A successful call uses the click up, so two calls in one test need the clock moved
        // between them.
        return navigator.new_window_requested({"main", address, app, true, false, true}).label;
    }
};

// The flags are filled by position, so a change in the order of the fact's fields has to be
// followed here and in by_page. The third and fifth of the six are what set a clicked link apart
// from a navigation the page made itself.
desktop::NavigationFact link(std::string window, std::string address, std::string current = app) {
    return {std::move(window), std::move(address), std::move(current), true, false, true, false, true, false};
}

// Has the first flag only, so no click stands behind it. Tests that need a redirect or a
// new-window action set that field by name on the result.
desktop::NavigationFact by_page(std::string window, std::string address, std::string current = app) {
    return {std::move(window), std::move(address), std::move(current), true, false, false, false, false, false};
}

// Each row is one navigation, judged by the parts of the verdict. Engine::ignore together with a
// browser address means the window stays put and the address goes out; Engine::ignore with nothing
// else, as for the unknown window-9, means the navigation is simply dropped.
TEST(Navigator, WindowNavigations) {
    auto redirect = by_page("main", "https://other.test/landing");
    redirect.redirect = true;
    auto target = link("main", "https://app.example.com/report");
    // The same flag leads two ways. With a click, and an address in scope, the verdict itself
    // carries the window to open and the engine is told to ignore the navigation; without a click,
    // the engine decides and the verdict holds no window.
    target.new_window_action = true;
    auto scripted_target = by_page("main", "https://app.example.com/report");
    scripted_target.new_window_action = true;
    auto middle = link("main", "https://other.test/");
    middle.middle_button = true;
    auto foreign_target = link("main", "https://other.test/");
    foreign_target.new_window_action = true;
    const struct {
        const char* what;
        desktop::NavigationFact fact;
        Engine engine;
        const char* browser;
        bool refusal;
        bool sound;
        bool opens_window;
    } cases[] = {
        {"the application stays", link("main", "https://app.example.com/a"), Engine::use, "", false, true, false},
        {"the embedded page plays sound too", by_page("main", "dorvatak://localhost/"), Engine::use, "", false, true,
         false},
        {"a link out goes to the browser", link("main", "https://other.test/"), Engine::ignore, "https://other.test/",
         false, false, false},
        {"a trusted site the page sends to", by_page("main", "https://idp.test/login"), Engine::use, "", false, false,
         false},
        {"a script address", by_page("main", "javascript:alert(1)"), Engine::ignore, "", true, false, false},
        {"a server's redirect out", redirect, Engine::ignore, "https://other.test/landing", false, false, false},
        {"a link with a target in scope", target, Engine::ignore, "", false, false, true},
        {"window.open is the engine's to ask again", scripted_target, Engine::decides, "", false, false, false},
        {"a middle click on a foreign link", middle, Engine::ignore, "https://other.test/", false, false, false},
        {"a link with a target out", foreign_target, Engine::ignore, "https://other.test/", false, false, false},
        {"a window the shell does not know", link("window-9", "https://app.example.com/"), Engine::ignore, "", false,
         false, false},
    };
    for (const auto& c : cases) {
        Fixture f;  // a fresh gate for each: one click opens one window
        const auto verdict = f.navigator.navigation_requested(c.fact);
        EXPECT_EQ(verdict.engine, c.engine) << c.what;
        EXPECT_EQ(verdict.open_in_browser, c.browser) << c.what;
        // Only the presence of a refusal is compared, not its wording.
        EXPECT_EQ(!verdict.refusal.empty(), c.refusal) << c.what;
        EXPECT_EQ(verdict.sound_without_click, c.sound) << c.what;
        EXPECT_EQ(verdict.open_window.has_value(), c.opens_window) << c.what;
        // Closing belongs to pop-ups whose first navigation leaves for the browser, see
        // PopupNavigations.
        EXPECT_FALSE(verdict.close_window) << c.what;
    }
}

// If the application's own address redirects out, loading it again after every redirect would go
// round for ever. So the first redirect is answered with a way back, and the same redirect
// straight after it with an empty address.
TEST(Navigator, RedirectOutGoesBackOnceWithTheNotice) {
    Fixture f;
    auto redirect = by_page("main", "https://other.test/landing");
    redirect.redirect = true;
    auto first = f.navigator.navigation_requested(redirect);
    EXPECT_EQ(first.load_afterwards, "https://app.example.com/");
    // There are two optionals to look through: the outer one says that the bar changes at all, the
    // inner one holds the new bar and is empty when the bar is to go. The last lines of this test
    // see the second case, an outer value with nothing inside.
    ASSERT_TRUE(first.bar && first.bar->bar);
    EXPECT_TRUE(first.bar->bar->notice);
    EXPECT_EQ(first.bar->bar->host, "other.test");
    // The way back is sent out again: the window stays where it is.
    EXPECT_EQ(f.navigator.navigation_requested(redirect).load_afterwards, "");
    // The application commits: the notice shows over it once, then goes.
    const auto committed = f.navigator.load_changed({"main", Stage::committed, app, true});
    ASSERT_TRUE(committed.bar && committed.bar->bar);
    EXPECT_TRUE(committed.bar->bar->notice);
    const auto next = f.navigator.load_changed({"main", Stage::committed, "https://app.example.com/b", true});
    ASSERT_TRUE(next.bar);
    EXPECT_FALSE(next.bar->bar);
}

TEST(Navigator, ApplicationWindowOpenedByALinkFollowsTheMainWindowsRules) {
    Fixture f;
    auto target = link("main", "https://app.example.com/report");
    target.new_window_action = true;
    const auto opened = f.navigator.navigation_requested(target);
    ASSERT_TRUE(opened.open_window);
    EXPECT_EQ(opened.open_window->label, "window-1");
    EXPECT_EQ(opened.open_window->address, "https://app.example.com/report");
    // The shell opened this window for a link, so there are no window features to pass. Without
    // them it becomes an application window and takes over the main window's size, here 900 by
    // 700.
    const auto ready = f.navigator.window_ready({"window-1", std::nullopt, desktop::WindowSize{900, 700}, false});
    EXPECT_EQ(ready.kind, Kind::application_window);
    EXPECT_EQ(ready.size, (desktop::WindowSize{900, 700}));
    const auto out = f.navigator.navigation_requested(link("window-1", "https://other.test/"));
    EXPECT_EQ(out.open_in_browser, "https://other.test/");
    // The application window stays open after sending a link out, as the main window does and
    // unlike a pop-up on its first navigation.
    EXPECT_FALSE(out.close_window);
    const auto committed = f.navigator.load_changed({"window-1", Stage::committed, "https://idp.test/x", true});
    ASSERT_TRUE(committed.bar && committed.bar->bar);
    EXPECT_TRUE(committed.bar->bar->secure);
    // The way back from the trusted site is the application's start address, not the /report the
    // window was opened at.
    EXPECT_EQ(f.navigator.back_requested("window-1"), "https://app.example.com/");
}

// Whether a pop-up closes depends on what it has shown. Sending other.test to the browser from one
// that has committed nothing closes it, since it would be left empty; once idp.test was committed,
// the same navigation leaves it open on that page.
TEST(Navigator, PopupNavigations) {
    const struct {
        const char* what;
        const char* committed;  // the pop-up's document before, if any
        desktop::NavigationFact fact;
        Engine engine;
        const char* browser;
        bool closes;
    } cases[] = {
        {"a sign-in at a trusted site", nullptr, by_page("", "https://idp.test/authorize"), Engine::use, "", false},
        {"its first site goes to the browser, and it closes", nullptr, by_page("", "https://other.test/"),
         Engine::ignore, "https://other.test/", true},
        {"a later site goes to the browser, and it stays", "https://idp.test/", by_page("", "https://other.test/"),
         Engine::ignore, "https://other.test/", false},
        {"the shell's own page never", nullptr, by_page("", "dorvatak://localhost/"), Engine::ignore, "", false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Opened on about:blank, the pop-up has shown no site yet, so the row's `committed` alone
        // decides whether the navigation under test is its first.
        const std::string label = f.open_popup("about:blank");
        ASSERT_EQ(label, "window-1");
        if (c.committed) f.navigator.load_changed({label, Stage::committed, c.committed, true});
        auto fact = c.fact;
        // The rows leave the label empty because it is only known once the pop-up has been opened.
        fact.window_label = label;
        const auto verdict = f.navigator.navigation_requested(fact);
        EXPECT_EQ(verdict.engine, c.engine) << c.what;
        EXPECT_EQ(verdict.open_in_browser, c.browser) << c.what;
        EXPECT_EQ(verdict.close_window, c.closes) << c.what;
        EXPECT_FALSE(verdict.sound_without_click) << c.what;
        // A pop-up's new windows are the engine's to ask for again.
        fact.new_window_action = true;
        // This holds for all the rows, the foreign and the embedded address included, so here the
        // flag outweighs the address.
        EXPECT_EQ(f.navigator.navigation_requested(fact).engine, Engine::decides) << c.what;
    }
}

// Labels count up from window-1, and a refused request takes no number: the first request here is
// refused and the next window is still window-1.
TEST(Navigator, NewWindowsComeOneAGestureAndGoWhereTheyBelong) {
    Fixture f;
    const auto without_click = f.navigator.new_window_requested({"main", "https://idp.test/", app, true, false, false});
    EXPECT_EQ(without_click.label, "");
    EXPECT_EQ(without_click.refusal, text::text(text::Key::popup_without_click));
    EXPECT_EQ(f.open_popup("https://idp.test/"), "window-1");
    f.now += 500ms;  // the same click again
    const auto again = f.navigator.new_window_requested({"main", "https://idp.test/", app, true, false, true});
    EXPECT_EQ(again.refusal, text::text(text::Key::popup_second_for_click));
    // It is now 1.5 seconds since window-1 opened and one since the refusal, enough for the next
    // click to count as a new one. The limit lies somewhere above the 500 ms tried before; the
    // test does not pin it down.
    f.now += 1s;
    const auto foreign = f.navigator.new_window_requested({"main", "https://other.test/", app, true, false, true});
    EXPECT_EQ(foreign.label, "");
    EXPECT_EQ(foreign.open_in_browser, "https://other.test/");
    // The context menu's "Open Link in New Window" counts as the user's choice for its link.
    f.now += 1s;
    f.navigator.context_menu_opened("main", "https://app.example.com/doc");
    f.now += 30s;
    // This request carries a click of its own and still takes the menu's choice with it, which is
    // why the same address without a click is refused two seconds later.
    EXPECT_EQ(f.open_popup("https://app.example.com/doc").empty(), false);
    f.now += 2s;
    const auto later =
        f.navigator.new_window_requested({"main", "https://app.example.com/doc", app, true, false, false});
    EXPECT_EQ(later.refusal, text::text(text::Key::popup_without_click));  // the choice was used up
    f.navigator.context_menu_opened("main", "https://app.example.com/doc");
    // Just over a minute: the choice is unused this time but has lapsed, whereas above it was 30
    // seconds old when it was taken.
    f.now += 61s;
    EXPECT_EQ(f.navigator.new_window_requested({"main", "https://app.example.com/doc", app, true, false, false}).label,
              "");
}

// A window for which the page named a size or place is a pop-up. One without features follows its
// address: the application's or about:blank becomes an application window, another site goes to
// the browser. An application window takes the main window's size, or 1280 by 840 when there is
// none to take.
TEST(Navigator, WindowReadyByFeatures) {
    // A requested size equal to this default counts as none named: the third row asks for 520 by
    // 640 and still becomes an application window of 1000 by 800.
    const desktop::WindowSize default_size{520, 640};
    const struct {
        const char* what;
        const char* address;
        desktop::WindowGeometry requested;
        std::optional<desktop::WindowSize> main_size;
        Kind kind;
        std::optional<desktop::WindowSize> size;
        const char* browser;
    } cases[] = {
        {"a sized sign-in",
         "https://idp.test/",
         {0, 0, 480, 600},
         std::nullopt,
         Kind::popup,
         desktop::WindowSize{480, 600},
         ""},
        {"a placed one", "about:blank", {10, 20, 0, 0}, std::nullopt, Kind::popup, std::nullopt, ""},
        {"no features, the application",
         "https://app.example.com/x",
         {0, 0, 520, 640},
         desktop::WindowSize{1000, 800},
         Kind::application_window,
         desktop::WindowSize{1000, 800},
         ""},
        {"no features, the main window hidden",
         "about:blank",
         {},
         std::nullopt,
         Kind::application_window,
         desktop::WindowSize{1280, 840},
         ""},
        {"no features, another site",
         "https://idp.test/",
         {},
         std::nullopt,
         Kind::browser,
         std::nullopt,
         "https://idp.test/"},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The navigator keeps the address from this request under the label; the ready fact below
        // does not carry it, yet the verdict depends on it.
        const std::string label = f.open_popup(c.address);
        const auto verdict = f.navigator.window_ready(
            {label, desktop::WindowReadyFact::Features{c.requested, default_size}, c.main_size, false});
        EXPECT_EQ(verdict.kind, c.kind) << c.what;
        EXPECT_EQ(verdict.size, c.size) << c.what;
        EXPECT_EQ(verdict.open_in_browser, c.browser) << c.what;
    }
}

TEST(Navigator, LoadsOfTheTopDocument) {
    Fixture f;
    // navigation_requested refuses a script address already; a load that starts with one all the
    // same is stopped here, with a refusal to show.
    const auto script = f.navigator.load_changed({"main", Stage::started, "javascript:alert(1)", false});
    EXPECT_TRUE(script.stop);
    EXPECT_FALSE(script.refusal.empty());
    EXPECT_FALSE(f.navigator.load_changed({"main", Stage::redirected, "https://idp.test/", false}).stop);
    // No window-1 was opened in this fixture and the address is empty, and neither is a reason to
    // stop a load.
    EXPECT_FALSE(f.navigator.load_changed({"window-1", Stage::started, "", false}).stop);
    const auto trusted = f.navigator.load_changed({"main", Stage::committed, "https://idp.test/", false});
    ASSERT_TRUE(trusted.bar && trusted.bar->bar);
    EXPECT_EQ(trusted.bar->bar->host, "idp.test");
    // The bar's `secure` follows the last flag of the fact, not the https in the address.
    EXPECT_FALSE(trusted.bar->bar->secure);
    // A foreign site that cannot be reached: the bar says so, and the engine's error page,
    // committed under the same address, leaves it as it is.
    const auto failed =
        f.navigator.load_failed({"main", "https://idp.test/down", offline::LoadFailure::network, false});
    EXPECT_FALSE(failed.replaces_error_page);
    ASSERT_TRUE(failed.bar && failed.bar->bar);
    EXPECT_TRUE(failed.bar->bar->failed);
    EXPECT_FALSE(f.navigator.load_changed({"main", Stage::committed, "https://idp.test/down", false}).bar);
    // With a new load started and committed, the verdict carries a change to the bar again, which
    // the commit of the error page did not.
    f.navigator.load_changed({"main", Stage::started, app, false});
    EXPECT_TRUE(f.navigator.load_changed({"main", Stage::committed, app, true}).bar);
}

TEST(Navigator, TitlesOfThePagesWindows) {
    Fixture f;
    const std::string popup = f.open_popup("about:blank");
    // Before it has an address of its own it is named after its opener, and is as secure.
    EXPECT_EQ(f.navigator.window_title({popup, "", "", false}),
              text::filled(text::Key::site_secure, {"app.example.com"}));
    // A pop-up is titled by its host and by whether the connection is secure; the page's own "Sign
    // in" is left out. The application window below shows the page's title as it is.
    EXPECT_EQ(f.navigator.window_title({popup, "http://idp.test/", "Sign in", false}),
              text::filled(text::Key::site_insecure, {"idp.test"}));
    auto target = link("main", "https://app.example.com/report");
    target.new_window_action = true;
    // The pop-up took a click at the start. The link's click has to be far enough from it to open
    // a window, which the next line counts on.
    f.now += 2s;
    const auto label = f.navigator.navigation_requested(target).open_window->label;
    f.navigator.window_ready({label, std::nullopt, std::nullopt, false});
    EXPECT_EQ(f.navigator.window_title({label, "https://app.example.com/report", "Report", true}), "Report");
    // Closing makes the navigator forget the label, so the same question that gave "Report" now
    // gets an empty title.
    f.navigator.window_closed(label);
    EXPECT_EQ(f.navigator.window_title({label, "https://app.example.com/report", "Report", true}), "");
}

// For the application, a network or certificate failure loads the embedded page and sets a retry;
// a stopped load or a download only holds back the engine's error page. A failure of the embedded
// page itself changes nothing, since answering it with the embedded page could repeat without end.
// For another site only the network failure brings a bar.
TEST(Navigator, FailedLoadsOfTheApplicationShowTheOfflinePageAndRetry) {
    using offline::LoadFailure;
    const struct {
        const char* what;
        desktop::LoadFailedFact fact;
        bool replaces;
        const char* load;
        std::optional<std::chrono::milliseconds> retry;
        bool bar;
    } cases[] = {
        {"unreachable", {"main", app, LoadFailure::network, false}, true, "dorvatak://localhost/", 1000ms, false},
        {"a bad certificate", {"main", app, LoadFailure::tls, true}, true, "dorvatak://localhost/", 1000ms, false},
        {"stopped", {"main", app, LoadFailure::cancelled, false}, true, "", std::nullopt, false},
        {"turned into a download", {"main", app, LoadFailure::other, false}, true, "", std::nullopt, false},
        {"the embedded page",
         {"main", "dorvatak://localhost/", LoadFailure::network, false},
         false,
         "",
         std::nullopt,
         false},
        {"another site", {"main", "https://idp.test/", LoadFailure::network, false}, false, "", std::nullopt, true},
        {"another site, stopped",
         {"main", "https://idp.test/", LoadFailure::cancelled, false},
         false,
         "",
         std::nullopt,
         false},
        {"another site's certificate",
         {"main", "https://idp.test/", LoadFailure::tls, true},
         false,
         "",
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        // The waits grow with repeated failures, so the 1000 ms expected below hold only for a
        // navigator that has seen none before.
        Fixture f;
        const auto verdict = f.navigator.load_failed(c.fact);
        EXPECT_EQ(verdict.replaces_error_page, c.replaces) << c.what;
        EXPECT_EQ(verdict.load, c.load) << c.what;
        EXPECT_EQ(verdict.retry_after, c.retry) << c.what;
        EXPECT_EQ(verdict.bar.has_value(), c.bar) << c.what;
    }
}

TEST(Navigator, OfflineRetryBacksOffUntilTheApplicationAnswers) {
    Fixture f;
    const desktop::LoadFailedFact down{"main", "https://app.example.com/inbox", offline::LoadFailure::network, false};
    // An empty address means there is nothing to load: no failure has been reported yet.
    EXPECT_EQ(f.navigator.retry_due(), "");
    EXPECT_EQ(f.navigator.load_failed(down).retry_after, 1000ms);
    f.navigator.load_changed({"main", Stage::committed, "dorvatak://localhost/", true});
    // The embedded page's commit in the main window did not end the outage, and the retry goes to
    // the address that failed, /inbox, not to the start address.
    EXPECT_EQ(f.navigator.retry_due(), "https://app.example.com/inbox");
    // The placeholder is on screen already: the next failure only waits longer.
    const auto second = f.navigator.load_failed(down);
    EXPECT_EQ(second.load, "");
    EXPECT_EQ(second.retry_after, 2000ms);
    // Losing the network starts nothing. Getting it back retries at once and also resets the wait,
    // so the failure after it is given 1000 ms again instead of something beyond 2000.
    EXPECT_EQ(f.navigator.network_changed(false), "");
    EXPECT_EQ(f.navigator.network_changed(true), "https://app.example.com/inbox");
    EXPECT_EQ(f.navigator.load_failed(down).retry_after, 1000ms);  // from a fresh start
    // The application's own commit in the main window ends the outage: after it neither the timer
    // nor the network has anything left to load.
    f.navigator.load_changed({"main", Stage::committed, "https://app.example.com/inbox", true});
    EXPECT_EQ(f.navigator.retry_due(), "");
    EXPECT_EQ(f.navigator.network_changed(true), "");
    // Another window's commit is not the application answering.
    f.navigator.load_failed(down);
    f.navigator.load_changed({"window-1", Stage::committed, app, true});
    EXPECT_EQ(f.navigator.retry_due(), "https://app.example.com/inbox");
}

TEST(Navigator, WebProcessGoneReloadsAtMostOnceEveryFewSeconds) {
    using desktop::ProcessEnd;
    Fixture f;
    // An end the shell brought about itself is neither reported nor followed by a reload.
    EXPECT_EQ(f.navigator.web_process_gone("main", ProcessEnd::ended_by_shell).report, "");
    EXPECT_FALSE(f.navigator.web_process_gone("main", ProcessEnd::ended_by_shell).reload_after);
    const auto first = f.navigator.web_process_gone("main", ProcessEnd::crashed);
    EXPECT_EQ(first.report, text::filled(text::Key::web_process_restarting,
                                         {std::string(text::text(text::Key::web_process_crashed))}));
    EXPECT_EQ(first.reload_after, 0ms);
    // Another end before the reload: told, but one reload answers both.
    const auto again = f.navigator.web_process_gone("main", ProcessEnd::exceeded_memory);
    EXPECT_EQ(again.report, text::filled(text::Key::web_process_restarting,
                                         {std::string(text::text(text::Key::web_process_exceeded_memory))}));
    EXPECT_FALSE(again.reload_after);
    // Asking uses the pending reload up, so the second call says no until another end asks for
    // one.
    EXPECT_TRUE(f.navigator.crash_reload_due());
    EXPECT_FALSE(f.navigator.crash_reload_due());
    f.now += 2s;
    // Reloads are kept five seconds apart: two have passed since the last one, so three remain.
    EXPECT_EQ(f.navigator.web_process_gone("main", ProcessEnd::crashed).reload_after, 3000ms);
    f.now += 3s;
    EXPECT_TRUE(f.navigator.crash_reload_due());
    // Nine seconds after the reload that has just been taken, more than the five required, so the
    // next one is due at once.
    f.now += 9s;
    EXPECT_EQ(f.navigator.web_process_gone("main", ProcessEnd::crashed).reload_after, 0ms);
}

}  // namespace
}  // namespace dorvatak::navigation
