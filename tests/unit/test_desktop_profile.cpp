// What the page is told of its desktop: the record made of the desktop's facts and the shell's
// own state, published before the first document and again, with the event, whenever it
// changes and only then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "desktop_profile/desktop_profile.hpp"
#include "fake_desktop.hpp"
#include "operations_fixture.hpp"
#include "startup/shell.hpp"

namespace dorvatak {
namespace {

using desktop_profile::DesktopProfile;
using desktop_profile::FocusShortcut;
using desktop_profile::ShellSide;
using fakes::FakeApplication;

// Each case starts from a fresh fake application, so a fact that the case does not set keeps its
// default. The expected text is parsed before comparing, which makes its spacing irrelevant.
// Several members have a null state of their own: launcherCount is null when the fact is unset,
// and false when it is known that there is none.
TEST(DesktopProfile, TheRecordSaysWhatTheFactsSayInThePagesNames) {
    const struct {
        const char* name;
        // Applied to the new application before the record is made; the empty lambdas leave the
        // defaults in place.
        std::function<void(FakeApplication&)> facts;
        // The part of the record that does not come from the desktop's facts: how the focus
        // shortcut was taken, then whether autostart is on.
        ShellSide shell;
        const char* record;
    } cases[] = {
        {"a bare X server",
         [](FakeApplication&) {},
         {FocusShortcut::bound, false},
         R"({"session":"x11","tray":null,"notifications":null,"launcherCount":null,"shortcut":"bound",)"
         R"("colorScheme":"light","autostart":false})"},
        {"a full Wayland desktop",
         [](FakeApplication& app) {
             // Every fact differs from its default here, so a member that was dropped or left
             // fixed in the record would show up.
             app.session = desktop::Session::wayland;
             app.status_icon_host = desktop::StatusIconHost::status_notifier;
             app.notification_server = desktop::NotificationServer{"gnome-shell", {"actions", "body-markup"}};
             app.launcher_count = true;
             app.color_scheme = desktop::ColorScheme::dark;
         },
         {FocusShortcut::portal, true},
         R"({"session":"wayland","tray":"sni","notifications":{"name":"gnome-shell","capabilities":)"
         R"(["actions","body-markup"]},"launcherCount":true,"shortcut":"portal","colorScheme":"dark",)"
         R"("autostart":true})"},
        {"an XEmbed tray, a server that lists nothing, no launcher count",
         [](FakeApplication& app) {
             // A server without capabilities must give an empty array, not null, since null stands
             // for having no server.
             app.status_icon_host = desktop::StatusIconHost::xembed;
             app.notification_server = desktop::NotificationServer{"dunst", {}};
             app.launcher_count = false;
         },
         {FocusShortcut::held, false},
         R"({"session":"x11","tray":"xembed","notifications":{"name":"dunst","capabilities":[]},)"
         R"("launcherCount":false,"shortcut":"held","colorScheme":"light","autostart":false})"},
        {"a shortcut no service would take",
         [](FakeApplication&) {},
         {FocusShortcut::none, false},
         R"({"session":"x11","tray":null,"notifications":null,"launcherCount":null,"shortcut":null,)"
         R"("colorScheme":"light","autostart":false})"},
    };
    for (const auto& c : cases) {
        FakeApplication app;
        c.facts(app);
        EXPECT_EQ(desktop_profile::profile(app.facts(), c.shell), Json::parse(c.record)) << c.name;
    }
}

// refresh compares the new record with the last one published and returns whether it went out. The
// first call publishes without an event; each later change both publishes and emits.
TEST(DesktopProfile, ARecordGoesOutOnlyWhenItChangesAndTheEventOnlyAfterTheFirst) {
    FakeApplication app;
    DesktopProfile profile({"https://app.example", "dorvatak://localhost"});
    const ShellSide shell{FocusShortcut::bound, false};

    // There is no earlier record to compare with, so the first call counts as a change even with
    // all facts at their defaults.
    EXPECT_TRUE(profile.refresh(app, shell));
    ASSERT_EQ(app.published_desktops.size(), 1u);
    EXPECT_EQ(app.published_desktops[0].origins,
              (std::vector<std::string>{"https://app.example", "dorvatak://localhost"}));
    EXPECT_EQ(app.published_desktops[0].record["tray"], nullptr);
    // No document has read a record yet: nothing to tell it of.
    EXPECT_TRUE(app.emitted.empty());

    // Facts that the record does not carry change nothing the page sees.
    app.has_timers = true;
    // has_timers is a fact without a member in the record, so the comparison finds both records
    // equal.
    EXPECT_FALSE(profile.refresh(app, shell));
    EXPECT_EQ(app.published_desktops.size(), 1u);
    EXPECT_TRUE(app.emitted.empty());

    // The notification server arrives, then changes, then goes: each time the whole record.
    const std::vector<std::optional<desktop::NotificationServer>> servers = {
        desktop::NotificationServer{"dunst", {"body"}},
        desktop::NotificationServer{"dunst", {"body", "actions"}},
        std::nullopt,
    };
    // The second step changes only the capability list, which still counts as a change. The third
    // returns to having no server, the state of the very first record, and must go out again: the
    // comparison is with the latest record, not with all earlier ones.
    for (const auto& server : servers) {
        app.notification_server = server;
        // The second call with the same facts shows that the first one remembered what it
        // published.
        EXPECT_TRUE(profile.refresh(app, shell));
        EXPECT_FALSE(profile.refresh(app, shell));
        const Json record = desktop_profile::profile(app.facts(), shell);
        EXPECT_EQ(app.published_desktops.back().record, record);
        ASSERT_FALSE(app.emitted.empty());
        // The event carries the whole record, identical to the published one, so the page need not
        // merge anything.
        EXPECT_EQ(app.emitted.back(), (fakes::Emitted{"main", "dt-desktop", record}));
    }
    // Three changes give three events but four publications, because the first record went out
    // without an event.
    EXPECT_EQ(app.emitted.size(), servers.size());
    EXPECT_EQ(app.published_desktops.size(), servers.size() + 1);
}

// Reports the facts and the shortcut's refusal while the loop runs, as the GTK backend does.
class ProfileBackend final : public fakes::FakeBackend {
public:
    // Run inside the loop, before the fake's own run_loop. It may stay empty, in which case the
    // loop runs as in the base class.
    std::function<void(desktop::ShellEvents&, FakeApplication&)> during_run;
    // What the first document would read: the records published before the first load.
    std::size_t published_before_load = 0;

    // The count has to be taken before the base class loads, since it stands for what a document
    // starting at that moment could read.
    void load(std::string_view address) override {
        published_before_load = app->published_desktops.size();
        FakeBackend::load(address);
    }
    // Calling the hook here means that start-up is over and the shell is ready to receive events.
    int run_loop() override {
        if (during_run) during_run(*events, *app);
        return FakeBackend::run_loop();
    }
};

// Runs the whole shell once for each outcome of registering the shortcut. The outcome must be
// known before the first load, so that the first record already carries it and no correction has
// to follow.
TEST(DesktopProfile, TheFirstDocumentReadsHowTheShortcutWasTaken) {
    using State = desktop::ShortcutRegistration::State;
    const struct {
        State state;
        Json shortcut;
    } cases[] = {
        {State::registered, "bound"},
        {State::through_portal, "portal"},
        {State::held_elsewhere, "held"},
        {State::unavailable, nullptr},
    };
    for (const auto& c : cases) {
        ProfileBackend backend;
        // Only the state held_elsewhere comes with an explanation; the others leave the text
        // empty.
        backend.shortcut_registration = {c.state, c.state == State::held_elsewhere ? "held by another" : ""};
        std::vector<desktop::PageDesktop> published;
        // Copies the records while the loop runs, so the checks after run_shell do not depend on
        // the application still being there.
        backend.during_run = [&](desktop::ShellEvents&, FakeApplication& app) { published = app.published_desktops; };
        EXPECT_EQ(run_shell(backend), 0);
        // One record before the load and still one once the loop runs: the shortcut was part of
        // the first record and was not added by a second.
        EXPECT_EQ(backend.published_before_load, 1u);
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].record["shortcut"], c.shortcut);
        EXPECT_EQ(published[0].origins.size(), 2u);
        // The shell's local pages are the second origin, so they can read the record as well as
        // the application's site.
        EXPECT_EQ(published[0].origins[1], config::local_origin);
    }
}

// Follows changes that arrive through the shell's events instead of direct calls to refresh. Four
// reports lead to three records: the tray appears, the repeated report is dropped, the tray goes,
// and the shortcut turns from "portal" to "held".
TEST(DesktopProfile, APanelThatComesAndGoesAndALateRefusalAreTold) {
    ProfileBackend backend;
    backend.shortcut_registration = {desktop::ShortcutRegistration::State::through_portal, ""};
    std::vector<fakes::Emitted> told;
    backend.during_run = [&](desktop::ShellEvents& events, FakeApplication& app) {
        // Drops whatever start-up emitted, so told holds only the answers to the reports below.
        app.emitted.clear();
        app.status_icon_host = desktop::StatusIconHost::status_notifier;
        events.desktop_changed(app);
        // A report that changes nothing the page sees tells it nothing.
        events.desktop_changed(app);
        app.status_icon_host = desktop::StatusIconHost::none;
        events.desktop_changed(app);
        // The portal refuses the shortcut after start-up.
        events.shortcut_refused(app, "refused by the portal");
        // Other events may be emitted in between; only those that carry the desktop record are
        // counted.
        for (const auto& emitted : app.emitted) {
            if (emitted.event == "dt-desktop") told.push_back(emitted);
        }
    };
    EXPECT_EQ(run_shell(backend), 0);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].payload["tray"], "sni");
    EXPECT_EQ(told[0].payload["shortcut"], "portal");
    EXPECT_EQ(told[1].payload["tray"], nullptr);
    // The refusal sends the whole record again, so the tray is still reported as gone beside the
    // new shortcut value.
    EXPECT_EQ(told[2].payload["tray"], nullptr);
    EXPECT_EQ(told[2].payload["shortcut"], "held");
}

}  // namespace
}  // namespace dorvatak
