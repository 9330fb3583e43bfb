/*
 * Checks the global shortcut from its text to its effects. parse_shortcut turns text into a set of
 * modifiers and one key in a fixed spelling, or into an error that quotes the text. on_shortcut
 * turns a key press into an event for the main window's page. HeldShortcutNotice reports a refused
 * shortcut on stderr at once, and as a notification once application_ready has given it a running
 * application. The handler and notice tests run on a fake application that records what it was
 * asked to do.
 */
#include "shortcut/shortcut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "shortcut/held_shortcut_notice.hpp"
#include "text/texts.hpp"

namespace dorvatak {
namespace {

using fakes::Emitted;
using fakes::FakeApplication;
using shortcut::Modifier;
using shortcut::Modifiers;
using shortcut::Shortcut;

// Case, spaces around the parts, the order of modifiers and their synonyms must not change the
// result: "alt+ctrl+p" and " ctrl + alt\t+ p " both give control and alt with "P". A key alone,
// such as "F12", is accepted with no modifiers.
TEST(ShortcutText, Accepted) {
    struct AcceptedCase {
        const char* text;
        Shortcut expected;
    };
    const std::vector<AcceptedCase> cases = {
        {"ctrl+alt+p", {{Modifier::control, Modifier::alt}, "P"}},
        {"CTRL+ALT+P", {{Modifier::control, Modifier::alt}, "P"}},
        {"Control+Option+p", {{Modifier::control, Modifier::alt}, "P"}},
        {" ctrl + alt\t+ p ", {{Modifier::control, Modifier::alt}, "P"}},
        {"alt+ctrl+p", {{Modifier::control, Modifier::alt}, "P"}},
        {"shift+super+F5", {{Modifier::shift, Modifier::super}, "F5"}},
        {"meta+f24", {{Modifier::super}, "F24"}},
        {"Command+1", {{Modifier::super}, "1"}},
        {"cmd+f1", {{Modifier::super}, "F1"}},
        {"CmdOrCtrl+Shift+K", {{Modifier::control, Modifier::shift}, "K"}},
        {"CommandOrControl+k", {{Modifier::control}, "K"}},
        {"ctrl+KeyP", {{Modifier::control}, "P"}},
        {"ctrl+Digit5", {{Modifier::control}, "5"}},
        {"ctrl+num3", {{Modifier::control}, "Numpad3"}},
        {"ctrl+Numpad0", {{Modifier::control}, "Numpad0"}},
        {"ctrl+space", {{Modifier::control}, "Space"}},
        {"ctrl+Return", {{Modifier::control}, "Enter"}},
        {"alt+esc", {{Modifier::alt}, "Escape"}},
        {"ctrl+PageUp", {{Modifier::control}, "PageUp"}},
        {"ctrl+pgdn", {{Modifier::control}, "PageDown"}},
        {"ctrl+up", {{Modifier::control}, "ArrowUp"}},
        {"ctrl+ArrowLeft", {{Modifier::control}, "ArrowLeft"}},
        {"ctrl+-", {{Modifier::control}, "Minus"}},
        {"ctrl+plus", {{Modifier::control}, "Plus"}},
        {"ctrl+`", {{Modifier::control}, "Backquote"}},
        {"p", {{}, "P"}},
        {"F12", {{}, "F12"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto parsed = shortcut::parse_shortcut(test.text);
        // An assertion rather than an expectation, since value() below has a shortcut to give only
        // when parsing succeeded. A failure here ends the whole test, so later rows do not run.
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed.value().key, test.expected.key);
        EXPECT_TRUE(parsed.value().modifiers == test.expected.modifiers);
    }
}

TEST(ShortcutText, Refused) {
    struct RefusedCase {
        const char* text;
        const char* error;
    };
    // The last part must be the key and the parts before it modifiers, so "p+ctrl" fails on "p"
    // while "ctrl+alt" lacks a key. Errors quote a part as it was typed. Synonyms count as one
    // modifier: in "cmd+meta+p" both mean super, and the second spelling, "meta", is the one
    // reported. Function keys run from F1 to F24 without leading zeros.
    const std::vector<RefusedCase> cases = {
        {"", "the shortcut text is empty"},
        {"  ", "the shortcut text is empty"},
        {"ctrl+", "empty part in \"ctrl+\""},
        {"ctrl++p", "empty part in \"ctrl++p\""},
        {"+p", "empty part in \"+p\""},
        {"ctrl+ +p", "empty part in \"ctrl+ +p\""},
        {"ctrl+alt", "no key after the modifiers in \"ctrl+alt\""},
        {"shift", "no key after the modifiers in \"shift\""},
        {"ctrl+pp", "unknown key \"pp\" in \"ctrl+pp\""},
        {"ctrl+f25", "unknown key \"f25\" in \"ctrl+f25\""},
        {"ctrl+F0", "unknown key \"F0\" in \"ctrl+F0\""},
        {"ctrl+f01", "unknown key \"f01\" in \"ctrl+f01\""},
        {"ctrl+key", "unknown key \"key\" in \"ctrl+key\""},
        {"ctrl+ç", "unknown key \"ç\" in \"ctrl+ç\""},
        {"ctrl+page up", "unknown key \"page up\" in \"ctrl+page up\""},
        {"p+ctrl", "\"p\" is not a modifier in \"p+ctrl\""},
        {"hyper+p", "\"hyper\" is not a modifier in \"hyper+p\""},
        {"ctrl+control+p", "modifier \"control\" given twice in \"ctrl+control+p\""},
        {"cmd+meta+p", "modifier \"meta\" given twice in \"cmd+meta+p\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto parsed = shortcut::parse_shortcut(test.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), test.error);
    }
}

TEST(ShortcutModifiers, Set) {
    Modifiers modifiers;
    EXPECT_TRUE(modifiers.empty());
    modifiers.add(Modifier::alt);
    EXPECT_TRUE(modifiers.has(Modifier::alt));
    EXPECT_FALSE(modifiers.has(Modifier::control));
    EXPECT_FALSE(modifiers.has(Modifier::shift));
    EXPECT_FALSE(modifiers.has(Modifier::super));
    // Adding a modifier twice leaves the set as it was, so the parser has to notice repeats itself
    // to refuse "ctrl+control+p".
    EXPECT_TRUE((Modifiers{Modifier::alt, Modifier::alt}) == (Modifiers{Modifier::alt}));
}

TEST(ShortcutHandler, APressEmitsOneEventAReleaseNone) {
    FakeApplication app;
    auto& main = app.add_window("main");
    // The window starts hidden so that the last check can show that the handler leaves it hidden:
    // a press only sends the event, and does not show or focus the window itself.
    main.visible = false;
    shortcut::on_shortcut(app, desktop::KeyState::pressed);
    shortcut::on_shortcut(app, desktop::KeyState::released);
    EXPECT_EQ(app.emitted, (std::vector<Emitted>{{"main", "dt-toggle-focus", Json()}}));
    EXPECT_TRUE(main.requests.empty());
    EXPECT_FALSE(main.visible);
}

TEST(ShortcutHandler, AFailedEmissionIsDropped) {
    FakeApplication app;
    app.emit_accepted = false;
    shortcut::on_shortcut(app, desktop::KeyState::pressed);
    shortcut::on_shortcut(app, desktop::KeyState::pressed);
    // The fake records refused emissions too, so two entries mean that the second press was still
    // tried after the first had failed. Nothing posted and no exit requested means no retry is
    // queued and the application goes on.
    EXPECT_EQ(app.emitted.size(), 2u);
    EXPECT_TRUE(app.exit_requests.empty());
    EXPECT_EQ(app.posted_count(), 0u);
}

// A notification service that keeps what it was asked to show.
class ShownNotifications final : public desktop::Notifications {
public:
    // Kept in the order shown, and never cleared, so a size of one also proves that no second
    // notification came.
    std::vector<desktop::NotificationContent> shown;
    bool show(const desktop::NotificationContent& content, std::int64_t) override {
        shown.push_back(content);
        return true;
    }
    void close(std::int64_t) override {}
    std::vector<desktop::ShownNotification> active() const override { return {}; }
};

// The fake application with a notification service, or without one.
class NotifyingApplication final : public FakeApplication {
public:
    ShownNotifications service;
    // Another name for the fake's own flag, not a copy: writing false here makes the application
    // report no service, even after the constructor has set it to true.
    bool& has_service = has_notifications;

    NotifyingApplication() { has_notifications = true; }
    desktop::Notifications& notifications() override { return service; }
};

// Two refusals come before there is an application to notify through. The first reason is printed
// and the second adds nothing.
TEST(HeldShortcut, OneLineAtOnceAndOneNotificationOnceTheApplicationRuns) {
    NotifyingApplication app;
    notifications::NotificationCenter center;
    shortcut::HeldShortcutNotice notice{center};
    ::testing::internal::CaptureStderr();
    notice.refused("the X11 display refused the key grab");
    notice.refused("a second refusal");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The whole output is compared, not searched, so a second line for the second refusal would
    // fail here.
    EXPECT_EQ(
        err, std::string(text::text(text::Key::shortcut_held_elsewhere)) + " (the X11 display refused the key grab)\n");
    EXPECT_TRUE(app.service.shown.empty()) << "before the application runs";

    // The first call shows the notification that was waiting; the second must not show it again.
    notice.application_ready(app);
    notice.application_ready(app);
    ASSERT_EQ(app.service.shown.size(), 1u);
    EXPECT_EQ(app.service.shown[0].title, "DorvaTak");
    // The user reads only the general sentence; the technical reason in brackets stays on stderr.
    EXPECT_EQ(app.service.shown[0].body,
              "Ctrl+Alt+P kısayolu başka bir uygulama tarafından kullanılıyor; DorvaTak kısayolsuz çalışıyor.");
}

TEST(HeldShortcut, ARefusalWhileRunningNotifiesAtOnce) {
    NotifyingApplication app;
    notifications::NotificationCenter center;
    shortcut::HeldShortcutNotice notice{center};
    // With nothing refused this call shows nothing, but from here on the notice can reach the
    // application, so the later refusal needs no second call.
    notice.application_ready(app);
    EXPECT_TRUE(app.service.shown.empty()) << "nothing was refused";
    ::testing::internal::CaptureStderr();
    notice.refused("the portal refused");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the portal refused"), std::string::npos);
    EXPECT_EQ(app.service.shown.size(), 1u);
}

TEST(HeldShortcut, WithoutANotificationServiceTheLineIsAll) {
    NotifyingApplication app;
    // Must be set before application_ready, which would otherwise show the waiting notification.
    app.has_service = false;
    notifications::NotificationCenter center;
    shortcut::HeldShortcutNotice notice{center};
    ::testing::internal::CaptureStderr();
    notice.refused("held");
    notice.application_ready(app);
    // The capture spans both calls, so this asks only that some line was printed; its wording is
    // checked in the first of these tests.
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    EXPECT_TRUE(app.service.shown.empty());
}

}  // namespace
}  // namespace dorvatak
