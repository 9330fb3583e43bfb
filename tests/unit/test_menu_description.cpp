/*
 * Checks how a tree of menu items becomes the description that a desktop shows, and how a choice
 * made there finds its way back to the item. Each described entry carries an id, and a table leads
 * from that id to a weak reference to the item. The fake presenter records the popups and window
 * menus it is given, and the tests choose from them by a path of positions, such as {3, 1} for the
 * second entry of the submenu in fourth place. A changed window menu is sent again from work
 * posted to the application, so the tests run that work before they look.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "menus/page_menu.hpp"

namespace dorvatak {
namespace {

using desktop::MenuItemDescription;
using Kind = MenuItemDescription::Kind;
using resources::MenuItem;
using resources::MenuItemKind;

std::shared_ptr<MenuItem> item(MenuItemKind kind, std::string id, std::string text) {
    return std::make_shared<MenuItem>(kind, std::move(id), std::move(text));
}

// Appends, since the index is the current number of items. A failed ASSERT leaves only this
// function, so the calling test records the failure but runs on.
void add(resources::MenuNode& node, std::shared_ptr<MenuItem> child) {
    ASSERT_TRUE(node.insert(std::move(child), node.items().size()).ok());
}

// A menu with every kind of entry, a submenu, and one item listed twice.
struct PageMenu {
    std::shared_ptr<resources::Menu> menu = std::make_shared<resources::Menu>("m");
    std::shared_ptr<MenuItem> open = item(MenuItemKind::normal, "open", "Aç");
    std::shared_ptr<MenuItem> mute = item(MenuItemKind::check, "mute", "Sessiz");
    std::shared_ptr<MenuItem> separator = item(MenuItemKind::predefined, "sep", "");
    std::shared_ptr<MenuItem> more = item(MenuItemKind::submenu, "more", "Diğer");
    std::shared_ptr<MenuItem> help = item(MenuItemKind::normal, "help", "Yardım");

    // The tests rely on this order: open 0, mute 1, separator 2 and more 3 at the top, with help 0
    // and open 1 inside `more`. `open` is one object in two places, so a change to it shows in
    // both.
    PageMenu() {
        separator->set_predefined(resources::PredefinedItem::separator);
        mute->set_checked(true);
        help->set_enabled(false);
        add(*more, help);
        add(*more, open);
        for (const auto& entry : {open, mute, separator, more}) add(*menu, entry);
    }
};

TEST(MenuDescription, EveryEntryHasAnIdThatLeadsBackToItsItem) {
    PageMenu page;
    const auto described = menus::describe_menu(*page.menu);
    ASSERT_EQ(described.items.size(), 4u);
    ASSERT_EQ(described.items[3].items.size(), 2u);
    struct Case {
        const MenuItemDescription& entry;
        std::string text;
        Kind kind;
        bool enabled;
        bool checked;
        const std::shared_ptr<MenuItem>& item;
    };
    const Case cases[] = {
        {described.items[0], "Aç", Kind::item, true, false, page.open},
        {described.items[1], "Sessiz", Kind::check, true, true, page.mute},
        {described.items[2], "", Kind::separator, true, false, page.separator},
        {described.items[3], "Diğer", Kind::submenu, true, false, page.more},
        {described.items[3].items[0], "Yardım", Kind::item, false, false, page.help},
        // Listed twice, described twice: each place has its own id.
        {described.items[3].items[1], "Aç", Kind::item, true, false, page.open},
    };
    std::set<std::string> ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.entry.text, c.text);
        EXPECT_EQ(c.entry.kind, c.kind);
        EXPECT_EQ(c.entry.enabled, c.enabled);
        EXPECT_EQ(c.entry.checked, c.checked);
        EXPECT_TRUE(ids.insert(c.entry.id).second) << "id " << c.entry.id << " given twice";
        const auto found = described.by_id.find(c.entry.id);
        ASSERT_NE(found, described.by_id.end());
        // The table does not own the items: lock() yields this one because `page` still holds it.
        EXPECT_EQ(found->second.lock(), c.item);
    }
}

TEST(MenuDescription, APopupsChoiceReachesThePagesItemWhileItExists) {
    fakes::FakeApplication app;
    app.add_window("main");
    PageMenu page;
    std::vector<std::string> chosen;
    ASSERT_TRUE(
        menus::popup_page_menu(app, *page.menu, "main", std::nullopt, [&](const std::shared_ptr<MenuItem>& item) {
            chosen.push_back(item->id());
        }).ok());
    ASSERT_EQ(app.presenter.popups.size(), 1u);
    const auto& shown = app.presenter.popups.front();
    EXPECT_EQ(shown.window, "main");
    // {3, 1} is `open` inside the submenu and {1} is `mute`, which gives the expected list; the
    // unknown id adds nothing.
    shown.choose({3, 1});
    shown.choose({1});
    shown.chosen("no such id");
    // The page dropped the submenu's item: choosing it now does nothing.
    page.menu->remove_at(3);
    // `help` is owned by the page and by `more`, and `more` by the page and, until just now, the
    // menu. Both page pointers have to go before the item is destroyed and its weak reference
    // finds nothing.
    page.more.reset();
    page.help.reset();
    shown.choose({3, 0});
    EXPECT_EQ(chosen, (std::vector<std::string>{"open", "mute"}));
}

TEST(MenuDescription, AMenuBarIsSentAgainOncePerTurnAndGoesWithTheMenu) {
    fakes::FakeApplication app;
    app.add_window("main");
    PageMenu page;
    std::vector<std::string> chosen;
    menus::show_as_window_menu(app, "main", page.menu,
                               [&](const std::shared_ptr<MenuItem>& item) { chosen.push_back(item->id()); });
    // A reference, not a copy, so that menus sent later show up in it.
    auto& bars = app.presenter.window_menus;
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].window, "main");

    // Two changes in one turn give one new description, which shows both.
    page.open->set_text("Belge");
    page.mute->set_enabled(false);
    // The changes alone send nothing; the new description goes out when the posted work runs.
    EXPECT_EQ(bars.size(), 1u);
    app.run_posted();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].menu[0].text, "Belge");
    EXPECT_FALSE(bars[1].menu[1].enabled);
    bars[1].choose({0});
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});

    // The bar does not keep the page's menu: when the page lets it go, the bar goes too.
    page = PageMenu{};
    app.run_posted();
    ASSERT_EQ(bars.size(), 3u);
    // The bar is taken away by sending an empty description with no handler for choices.
    EXPECT_TRUE(bars[2].menu.empty());
    EXPECT_FALSE(bars[2].chosen);
}

}  // namespace
}  // namespace dorvatak
