#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_desktop.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeTray;
using fakes::FakeWindow;
using Requests = std::vector<std::string>;

class TrayMenu : public ::testing::Test {
protected:
    TrayMenu() : main(app.add_window("main")) { app.icon = Icon{pixels, 2, 1}; }

    FakeTray& set_up() {
        const auto result = tray::setup_tray(app);
        EXPECT_TRUE(result.ok()) << result.detail;
        auto* icon = app.fake_tray("dorvatak-tray");
        EXPECT_NE(icon, nullptr);
        return *icon;
    }

    std::array<std::uint8_t, 8> pixels{255, 0, 0, 255, 0, 0, 255, 128};
    FakeApplication app;
    FakeWindow& main;
};

TEST_F(TrayMenu, SetupCreatesTheIconWithItsMenu) {
    const auto& icon = set_up();
    ASSERT_EQ(app.tray_descriptions.size(), 1u);
    const auto& description = icon.description();
    EXPECT_EQ(description.id, "dorvatak-tray");
    EXPECT_EQ(description.tooltip, "DorvaTak");
    EXPECT_EQ(description.icon.rgba.data(), pixels.data());
    EXPECT_EQ(description.icon.rgba.size(), pixels.size());
    EXPECT_EQ(description.icon.width, 2u);
    EXPECT_EQ(description.icon.height, 1u);
    ASSERT_EQ(description.menu.size(), 2u);
    EXPECT_EQ(description.menu[0].id, "show");
    EXPECT_EQ(description.menu[0].text, "DorvaTak'ı Aç");
    EXPECT_TRUE(description.menu[0].enabled);
    EXPECT_EQ(description.menu[1].id, "quit");
    EXPECT_EQ(description.menu[1].text, "Çıkış");
    EXPECT_TRUE(description.menu[1].enabled);
    EXPECT_FALSE(icon.title.has_value());
    EXPECT_EQ(app.tray("dorvatak-tray"), &icon);
}

TEST_F(TrayMenu, SetupFailures) {
    app.icon = std::nullopt;
    const auto no_icon = tray::setup_tray(app);
    EXPECT_EQ(no_icon.outcome, tray::TraySetup::Outcome::no_icon);
    EXPECT_TRUE(app.tray_descriptions.empty());

    app.icon = Icon{pixels, 2, 1};
    app.create_tray_failure = "the panel has no room";
    const auto refused = tray::setup_tray(app);
    EXPECT_EQ(refused.outcome, tray::TraySetup::Outcome::refused);
    EXPECT_EQ(refused.detail, "the panel has no room");
    EXPECT_EQ(app.tray("dorvatak-tray"), nullptr);
}

TEST_F(TrayMenu, MenuItemsDecideByIdentifierAlone) {
    struct ItemCase {
        const char* id;
        Requests window_requests;
        std::vector<int> exits;
    };
    const std::vector<ItemCase> cases = {
        {"show", {"show", "focus"}, {}},
        {"quit", {}, {0}},
        {"", {}, {}},
        {"Show", {}, {}},
        {"QUIT", {}, {}},
        {"quit ", {}, {}},
        {"open", {}, {}},
        {"dorvatak-tray", {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.id);
        main.requests.clear();
        app.exit_requests.clear();
        tray::handle_menu_item(app, test.id);
        EXPECT_EQ(main.requests, test.window_requests);
        EXPECT_EQ(app.exit_requests, test.exits);
    }
}

TEST_F(TrayMenu, QuitWhileHiddenOrInFullScreen) {
    main.visible = false;
    main.fullscreen = true;
    tray::handle_menu_item(app, "quit");
    EXPECT_EQ(app.exit_requests, std::vector<int>{0});
    EXPECT_EQ(main.requests, Requests{});
}

TEST_F(TrayMenu, ShowWithoutTheMainWindowDoesNothing) {
    auto& other = app.add_window("other");
    app.remove_window("main");
    tray::handle_menu_item(app, "show");
    EXPECT_EQ(other.requests, Requests{});
}

TEST_F(TrayMenu, SetTrayTitleTakesTheTextUnchanged) {
    auto& icon = set_up();
    const std::vector<std::string> texts = {"", "3 yeni mesaj", "  boşluklu  ", "iki\nsatır",
                                            std::string(100'000, 'x')};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        icon.requests.clear();
        tray::set_tray_title(app, text);
        EXPECT_EQ(icon.requests, (Requests{"set_title(" + text + ")", "set_tooltip(" + text + ")"}));
        EXPECT_EQ(icon.title, text);
        EXPECT_EQ(icon.tooltip, text);
    }
}

TEST_F(TrayMenu, StatusIconCountsAsAWayBackOnlyWhileAPanelShowsIt) {
    EXPECT_FALSE(tray::status_icon_shown(app)) << "before the icon exists";
    auto& icon = set_up();
    EXPECT_TRUE(tray::status_icon_shown(app));
    icon.shown = false;
    EXPECT_FALSE(tray::status_icon_shown(app));
    icon.shown = true;
    EXPECT_TRUE(tray::status_icon_shown(app));
}

TEST_F(TrayMenu, SetTrayTitleWithoutTheIconIsSilent) {
    desktop::TrayDescription someone_else{"other-tray", Icon{}, "", {}};
    ASSERT_TRUE(app.create_tray(someone_else).ok());
    tray::set_tray_title(app, "x");
    EXPECT_EQ(app.fake_tray("other-tray")->requests, Requests{});
}

}  // namespace
}  // namespace dorvatak
