// The page's tray and notification operations over stand-ins for the desktop: identifiers of
// the page's status icons, what the shell's own icon is spared, and the notification
// arguments and their answers.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations_fixture.hpp"
#include "tray/tray_menu.hpp"

namespace dorvatak {
namespace {

using fakes::FakeTray;
using fakes::ReplyLog;

// The operations' desktop with page icons and notifications added; either can be taken away.
class TrayDesktop final : public fakes::DesktopFake {
public:
    fakes::DesktopFake& desk = *this;

    TrayDesktop() {
        has_notifications = true;
        has_status_icons = true;
    }
};

class TrayOperationsTest : public fakes::OperationsTest {
protected:
    TrayDesktop desktop;
    std::vector<std::uint8_t> icon_pixels = std::vector<std::uint8_t>(4, 0xff);

    TrayOperationsTest() {
        desktop.desk.base.icon = Icon{icon_pixels, 1, 1};
        EXPECT_TRUE(tray::setup_tray(desktop).ok());
    }

    Reply run(const std::string& command, Json args = Json::object()) {
        const auto* entry = table.find(command);
        EXPECT_NE(entry, nullptr) << command;
        if (!entry) return Reply::rejected(FailureCode::not_found, "no handler");
        ReplyLog log;
        Invocation invocation{command, std::move(args), log.responder()};
        entry->handler(invocation, desktop);
        EXPECT_EQ(log.replies.size(), 1u) << command;
        return log.replies.empty() ? Reply::rejected(FailureCode::failed, "no reply") : log.replies.front();
    }
};

TEST_F(TrayOperationsTest, IdentifiersOfThePagesIconsAreTheirsAlone) {
    EXPECT_EQ(ok(run("tray.new", {{"id", "tray-1"}}))["id"], "tray-1");
    // Chosen identifiers skip those already given.
    EXPECT_EQ(ok(run("tray.new"))["id"], "tray-2");
    const Json player = ok(run("tray.new", {{"id", "player"}}));

    for (const std::string id : {std::string("player"), std::string("tray-2"), std::string(tray::tray_id)}) {
        EXPECT_EQ(rejected(run("tray.new", {{"id", id}})),
                  "invalid args `id` for command `tray.new`: a tray icon with the id " + id + " exists already");
    }
    EXPECT_EQ(ok(run("tray.get_by_id", {{"id", "player"}})), player);
    // The shell's own icon is neither found nor removed.
    EXPECT_EQ(ok(run("tray.get_by_id", {{"id", std::string(tray::tray_id)}})), nullptr);
    EXPECT_EQ(rejected(run("tray.remove_by_id", {{"id", std::string(tray::tray_id)}})),
              "invalid args `id` for command `tray.remove_by_id`: the tray icon dorvatak-tray is the shell's own");
    EXPECT_NE(desktop.tray(tray::tray_id), nullptr);

    EXPECT_EQ(ok(run("tray.remove_by_id", {{"id", "player"}})), nullptr);
    EXPECT_EQ(ok(run("tray.get_by_id", {{"id", "player"}})), nullptr);
    EXPECT_TRUE(desktop.page_trays[2].expired()) << "the removed icon is still alive";
    // Its identifier is free again.
    EXPECT_EQ(ok(run("tray.new", {{"id", "player"}}))["id"], "player");
}

TEST_F(TrayOperationsTest, IconsGoWithThePage) {
    ok(run("tray.new", {{"id", "player"}}));
    resources.clear_for_page();
    EXPECT_TRUE(desktop.page_trays[0].expired());
    EXPECT_EQ(ok(run("tray.get_by_id", {{"id", "player"}})), nullptr);
    EXPECT_EQ(ok(run("tray.new", {{"id", "player"}}))["id"], "player");
}

// The icon gets the page's menu as a description of its own, with ids unique in it, and a
// new one on the next turn after the page changed the menu (once for all that turn's
// changes); a choice by id reaches the page's item; an icon that is gone hears nothing more.
TEST_F(TrayOperationsTest, ThePagesMenuReachesTheIconByValueAndFollowsItsChanges) {
    using Kind = desktop::MenuItemDescription::Kind;
    const Json menu = ok(run("menu.new", {{"kind", "menu"}}));
    const Json mute = ok(run("menu.new", {{"kind", "check"}, {"id", "mute"}, {"text", "Sessiz"}}));
    const Json show = ok(run("menu.new", {{"kind", "item"}, {"id", "show"}, {"text", "Göster"}}));
    const Json more = ok(run("menu.new", {{"kind", "submenu"}, {"text", "Daha"}, {"items", {show["handle"]}}}));
    ok(run("menu.append", {{"handle", menu["handle"]}, {"items", {mute["handle"], more["handle"]}}}));
    const Json created = ok(run("tray.new", {{"menu", menu["handle"]}}));
    auto tray = desktop.page_trays[0].lock();
    ASSERT_TRUE(tray);
    ASSERT_EQ(tray->menus_given, 1);
    ASSERT_EQ(tray->menu.size(), 2u);
    EXPECT_EQ(tray->menu[0].kind, Kind::check);
    EXPECT_EQ(tray->menu[0].text, "Sessiz");
    EXPECT_FALSE(tray->menu[0].checked);
    EXPECT_EQ(tray->menu[1].kind, Kind::submenu);
    ASSERT_EQ(tray->menu[1].items.size(), 1u);
    EXPECT_EQ(tray->menu[1].items[0].text, "Göster");
    EXPECT_NE(tray->menu[0].id, tray->menu[1].items[0].id);
    EXPECT_EQ(desktop.posted_count(), 0u);

    tray->menu_chosen(tray->menu[0].id);
    tray->menu_chosen(tray->menu[1].items[0].id);
    tray->menu_chosen("no such id");
    using fakes::Emitted;
    EXPECT_EQ(desktop.emitted, (std::vector<Emitted>{{"main", "dt-menu-item", {{"id", "mute"}, {"checked", true}}},
                                                     {"main", "dt-menu-item", {{"id", "show"}}}}));
    EXPECT_EQ(tray->menus_given, 1) << "the change reaches the icon on the next turn";
    ok(run("menu.append", {{"handle", menu["handle"]},
                           {"items", {ok(run("menu.new", {{"kind", "item"}, {"text", "Bir"}}))["handle"]}}}));
    desktop.run_posted();
    EXPECT_EQ(tray->menus_given, 2) << "one description for the turn's changes";
    ASSERT_EQ(tray->menu.size(), 3u);
    EXPECT_TRUE(tray->menu[0].checked);
    EXPECT_EQ(tray->menu[2].text, "Bir");

    EXPECT_EQ(ok(run("tray.set_menu", {{"handle", created["handle"]}, {"menu", nullptr}})), nullptr);
    EXPECT_TRUE(tray->menu.empty());
    ok(run("menu.append", {{"handle", menu["handle"]},
                           {"items", {ok(run("menu.new", {{"kind", "item"}, {"text", "İki"}}))["handle"]}}}));
    desktop.run_posted();
    EXPECT_EQ(tray->menus_given, 3) << "a menu taken off the icon no longer follows the page's";
}

TEST_F(TrayOperationsTest, NewIconTakesItsTextsAndTheWindowIconByDefault) {
    const Json created = ok(run("tray.new", {{"tooltip", "Oynatıcı"}, {"title", " Bach "}}));
    auto tray = desktop.page_trays[0].lock();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->description().tooltip, "Oynatıcı");
    EXPECT_EQ(tray->title, " Bach ");
    EXPECT_EQ(tray->description().icon.rgba.data(), desktop.default_window_icon()->rgba.data());

    const Json handle = created["handle"];
    EXPECT_EQ(ok(run("tray.set_title", {{"handle", handle}, {"title", nullptr}})), nullptr);
    EXPECT_EQ(tray->title, "");
    EXPECT_EQ(rejected(run("tray.set_visible", {{"handle", handle}, {"visible", "no"}})),
              "invalid args `visible` for command `tray.set_visible`: invalid type: string \"no\", expected a boolean");
    EXPECT_EQ(rejected(run("tray.new", {{"menu", handle}})),
              "invalid args `menu` for command `tray.new`: the resource with the handle " + handle.dump() +
                  " is a tray icon, not a menu");
}

TEST_F(TrayOperationsTest, NotificationArgumentsAndAnswers) {
    auto& service = desktop.notifications_service;
    EXPECT_EQ(ok(run("notification.notify", {{"title", "a"}, {"body", "b"}, {"icon", "c"}})), 1);
    EXPECT_EQ(service.shown.at(1).body, "b");
    EXPECT_EQ(ok(run("notification.show", {{"title", "again"}, {"id", 1}})), 1);
    EXPECT_EQ(service.shown.at(1).title, "again");

    // A batch with one bad entry shows none of it.
    EXPECT_EQ(rejected(run("notification.batch", {{"notifications", {{{"title", "x"}}, {{"title", 5}}}}})),
              "invalid args `title` for command `notification.batch`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(ok(run("notification.batch", {{"notifications", {{{"title", "x"}}, {{"title", "y"}}}}})),
              Json::array({2, 3}));

    const struct {
        Json ids;
        std::string rejection;
    } cancels[] = {
        {Json::array({2, Json{{"id", 3}}}), ""},
        {Json::array({1.5}),
         "invalid args `notifications` for command `notification.cancel`: invalid type: "
         "floating point `1.5`, expected an integer"},
        {Json::array({Json{{"key", 1}}}),
         "invalid args `id` for command `notification.cancel`: "
         "command notification.cancel missing required key id"},
        {Json{{"id", 1}},
         "invalid args `notifications` for command `notification.cancel`: invalid type: map, "
         "expected a sequence"},
    };
    for (const auto& c : cancels) {
        const Reply reply = run("notification.cancel", {{"notifications", c.ids}});
        if (c.rejection.empty()) {
            EXPECT_EQ(ok(reply), nullptr);
        } else {
            EXPECT_EQ(rejected(reply), c.rejection);
        }
    }
    EXPECT_EQ(service.closed, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ok(run("notification.active")),
              Json::array({Json{{"id", 1}, {"title", "again"}, {"body", ""}, {"icon", ""}}}));

    service.reachable = false;
    EXPECT_EQ(rejected(run("notification.notify", {{"title", "a"}})),
              "the desktop's notification server cannot be reached");
}

TEST_F(TrayOperationsTest, NotificationIdsOutsideTheRangeAreRefused) {
    auto& service = desktop.notifications_service;
    const std::int64_t top = desktop::max_notification_id;
    const std::vector<std::int64_t> outside{0,
                                            -1,
                                            top + 1,
                                            std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::max() - 1,
                                            std::numeric_limits<std::int64_t>::min()};
    for (const auto id : outside) {
        SCOPED_TRACE(id);
        const std::string range = "the id " + std::to_string(id) + " is not between 1 and 2147483647";
        EXPECT_EQ(rejected(run("notification.show", {{"title", "t"}, {"id", id}})),
                  "invalid args `id` for command `notification.show`: " + range);
        EXPECT_EQ(
            rejected(run("notification.batch", {{"notifications", {{{"title", "t"}}, {{"title", "t"}, {"id", id}}}}})),
            "invalid args `id` for command `notification.batch`: " + range);
        EXPECT_EQ(rejected(run("notification.cancel", {{"notifications", {id}}})),
                  "invalid args `notifications` for command `notification.cancel`: " + range);
        EXPECT_EQ(rejected(run("notification.remove_active", {{"notifications", {{{"id", id}}}}})),
                  "invalid args `id` for command `notification.remove_active`: " + range);
    }
    EXPECT_TRUE(service.shown.empty());
    EXPECT_TRUE(service.closed.empty());
    EXPECT_EQ(ok(run("notification.show", {{"title", "t"}, {"id", top}})), top);
    EXPECT_EQ(ok(run("notification.show", {{"title", "t"}, {"id", 1}})), 1);
}

TEST_F(TrayOperationsTest, WithoutANotificationServiceThePermissionIsDenied) {
    desktop.has_notifications = false;
    EXPECT_EQ(ok(run("notification.is_permission_granted")), false);
    EXPECT_EQ(ok(run("notification.request_permission")), "denied");
    EXPECT_EQ(ok(run("notification.check_permissions")), (Json{{"display", "denied"}}));
    EXPECT_EQ(ok(run("notification.active")), Json::array());
    EXPECT_EQ(rejected(run("notification.notify", {{"title", "a"}})),
              "`notification.notify` is not available on this desktop");
}

}  // namespace
}  // namespace dorvatak
