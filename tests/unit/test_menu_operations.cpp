/*
 * Tests the menu model directly, and then through the `menu.*` commands that a page calls. The
 * model tests build trees of shared items and check order, search, refusals and change reports.
 * The command tests pass a name and JSON arguments to `call` and unwrap the answer with `ok` or
 * `rejected`; the handle that one command returns goes into the next, and `node` fetches the
 * object behind a handle for a closer look. Handles count up from 1 in each test, so the numbers
 * in the expected messages depend on the order in which the resources are made.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"
#include "resources/menu.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;
using resources::Menu;
using resources::MenuItem;
using resources::MenuItemKind;

std::shared_ptr<MenuItem> item(std::string id) { return std::make_shared<MenuItem>(MenuItemKind::normal, id, id); }
std::shared_ptr<MenuItem> submenu(std::string id) { return std::make_shared<MenuItem>(MenuItemKind::submenu, id, id); }

// Lists the direct children only, in order; what a submenu holds is not included.
std::vector<std::string> ids(const resources::MenuNode& node) {
    std::vector<std::string> out;
    for (const auto& i : node.items()) out.push_back(i->id());
    return out;
}

TEST(MenuModel, InsertRemoveAndFind) {
    Menu menu("m");
    auto a = item("a");
    auto b = item("b");
    auto sub = submenu("sub");
    auto deep = item("deep");
    ASSERT_TRUE(menu.insert(a, 0));
    ASSERT_TRUE(menu.insert(b, 0));
    // An index equal to the number of items appends. `b` was put in at 0 ahead of `a`, so the
    // order is b, a, sub.
    ASSERT_TRUE(menu.insert(sub, 2));
    ASSERT_TRUE(sub->insert(deep, 0));
    EXPECT_EQ(ids(menu), (std::vector<std::string>{"b", "a", "sub"}));
    // With three items the indexes 0 to 3 are accepted, so 4 is the first one refused.
    EXPECT_EQ(menu.insert(item("c"), 4).error(), "the index 4 is past the end of a menu of 3 items");
    EXPECT_EQ(menu.insert(a, 0).error(), "the item is in this menu already");
    EXPECT_EQ(a->insert(item("x"), 0).error(), "only menus and submenus hold items");
    // `deep` is listed only inside `sub`, so the search has to go down into submenus.
    EXPECT_EQ(menu.find("deep"), deep);
    EXPECT_EQ(menu.find("nothing"), nullptr);
    EXPECT_TRUE(menu.remove(*a));
    EXPECT_FALSE(menu.remove(*a));
    // `b` and `sub` are left at this point: 5 is past the end and gives null, while 0 takes out
    // `b` and hands it back.
    EXPECT_EQ(menu.remove_at(5), nullptr);
    EXPECT_EQ(menu.remove_at(0), b);
    EXPECT_EQ(ids(menu), std::vector<std::string>{"sub"});
}

TEST(MenuModel, ASubmenuCannotEndUpInsideItself) {
    auto outer = submenu("outer");
    auto middle = submenu("middle");
    auto inner = submenu("inner");
    ASSERT_TRUE(outer->insert(middle, 0));
    ASSERT_TRUE(middle->insert(inner, 0));
    // The nesting is outer, middle, inner, so the check must follow the whole chain and not just
    // the direct children: `outer` inside `inner` would close a loop two levels long. Containers
    // share ownership of their items, so such a loop would also keep itself alive.
    EXPECT_EQ(outer->insert(outer, 0).error(), "a submenu cannot be put inside itself");
    EXPECT_EQ(inner->insert(outer, 0).error(), "a submenu cannot be put inside itself");
    EXPECT_EQ(inner->insert(middle, 0).error(), "a submenu cannot be put inside itself");
    // The same submenu in two unrelated places is fine.
    Menu other("other");
    EXPECT_TRUE(other.insert(inner, 0));
}

TEST(MenuModel, ChangesReachObserversOfEveryMenuAbove) {
    auto menu = std::make_shared<Menu>("m");
    auto sub = submenu("sub");
    auto leaf = item("leaf");
    ASSERT_TRUE(menu->insert(sub, 0));
    ASSERT_TRUE(sub->insert(leaf, 0));
    int menu_changes = 0;
    int leaf_changes = 0;
    // The observer is called for as long as the returned object is held, so it has to be kept in a
    // variable; resetting it, as done below for the leaf, ends the reports.
    auto watching_menu = menu->observe([&] { ++menu_changes; });
    auto watching_leaf = leaf->observe([&] { ++leaf_changes; });
    leaf->set_text("new");
    leaf->set_text("new");  // no change, no report
    leaf->set_enabled(false);
    // The first new text and the disabling count. Each is reported once to the leaf's own observer
    // and once, by way of `sub`, to the menu's.
    EXPECT_EQ(menu_changes, 2);
    EXPECT_EQ(leaf_changes, 2);
    // Taken out of the tree, the leaf no longer reports to the menu.
    ASSERT_TRUE(sub->remove(*leaf));
    // The removal itself is a change of `sub`, so the menu hears of it although the leaf is
    // already out.
    EXPECT_EQ(menu_changes, 3);
    leaf->set_checked(true);
    EXPECT_EQ(menu_changes, 3);
    watching_leaf.reset();
    leaf->set_text("again");
    // The third report was for the check mark. Neither the removal nor the text set after the
    // reset is counted.
    EXPECT_EQ(leaf_changes, 3);
    // The menu's observer hears of its end too.
    menu.reset();
    EXPECT_EQ(menu_changes, 4);
}

TEST(MenuModel, AContainerThatGoesFirstLeavesItsItemsSound) {
    auto leaf = item("leaf");
    int reports = 0;
    auto watching = leaf->observe([&] { ++reports; });
    {
        // `sub` is destroyed at the end of this block, while `leaf` lives on in the outer one.
        auto sub = submenu("sub");
        ASSERT_TRUE(sub->insert(leaf, 0));
    }
    // A change is passed up to the containers, so a link left over to the destroyed submenu would
    // be followed here.
    leaf->set_text("still here");
    // Only the new text counts: being inserted and losing its container are not reported as
    // changes of the leaf.
    EXPECT_EQ(reports, 1);
}

class MenuOperations : public OperationsTest {
protected:
    Json make(Json args) { return ok(call("menu.new", std::move(args))); }
    // Returns the base that menus and items have in common. The kind is asked for first because
    // `get` must be told which kind to expect; whatever is not a menu is looked up as a menu item,
    // so the handle must belong to one of the two.
    std::shared_ptr<resources::MenuNode> node(const Json& handle) {
        auto kind = resources.kind(handle.get<resources::Handle>());
        if (kind.value() == resources::ResourceKind::menu) {
            return resources.get<Menu>(handle.get<resources::Handle>(), resources::ResourceKind::menu).value();
        }
        return resources.get<MenuItem>(handle.get<resources::Handle>(), resources::ResourceKind::menu_item).value();
    }
};

TEST_F(MenuOperations, BuildChangeAndListAMenu) {
    const Json menu = make({{"kind", "menu"}, {"id", "main-menu"}});
    EXPECT_EQ(menu, (Json{{"handle", 1}, {"id", "main-menu"}, {"kind", "menu"}}));
    const Json open = make({{"kind", "item"}, {"id", "open"}, {"text", "Aç"}, {"accelerator", "CmdOrCtrl+O"}});
    const Json check = make({{"kind", "check"}, {"text", "Sessiz"}, {"checked", true}});
    // No id was given, so one is made up. It ends in 3, and this is the third resource made in the
    // test.
    EXPECT_EQ(check["id"], "dt-item-3");
    const Json separator = make({{"kind", "predefined"}, {"predefined", "separator"}});
    const Json quit = make({{"kind", "predefined"}, {"predefined", "quit"}, {"id", "quit"}});
    // A submenu can be filled as it is made; `check` is listed nowhere else.
    const Json sub = make({{"kind", "submenu"}, {"text", "Daha"}, {"items", {check["handle"]}}});

    EXPECT_EQ(ok(call("menu.append", {{"handle", menu["handle"]}, {"items", {open["handle"], quit["handle"]}}})),
              nullptr);
    // A single handle is accepted in place of an array. Position 1 puts the separator between
    // `open` and `quit`.
    EXPECT_EQ(ok(call("menu.insert", {{"handle", menu["handle"]}, {"items", separator["handle"]}, {"position", 1}})),
              nullptr);
    EXPECT_EQ(ok(call("menu.prepend", {{"handle", menu["handle"]}, {"items", {sub["handle"]}}})), nullptr);
    // Append gave open, quit; the insert made that open, separator, quit; the prepend put `sub` in
    // front. The entries inside `sub` are not listed, hence four.
    const Json listed = ok(call("menu.items", {{"handle", menu["handle"]}}));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], sub);
    EXPECT_EQ(listed[1], open);
    EXPECT_EQ(listed[2]["kind"], "predefined");
    EXPECT_EQ(listed[3], quit);
    // `check` sits inside `sub`, so the lookup by id also covers nested items. An id that is not
    // found answers null and is not an error.
    EXPECT_EQ(ok(call("menu.get", {{"handle", menu["handle"]}, {"id", check["id"]}})), check);
    EXPECT_EQ(ok(call("menu.get", {{"handle", menu["handle"]}, {"id", "none"}})), nullptr);

    // This item was made without a text, so the one it has comes with its predefined kind.
    EXPECT_EQ(ok(call("menu.text", {{"handle", quit["handle"]}})), "Çıkış");
    EXPECT_EQ(ok(call("menu.set_text", {{"handle", open["handle"]}, {"text", "Dosya aç…"}})), nullptr);
    EXPECT_EQ(ok(call("menu.text", {{"handle", open["handle"]}})), "Dosya aç…");
    EXPECT_EQ(ok(call("menu.set_enabled", {{"handle", open["handle"]}, {"enabled", false}})), nullptr);
    EXPECT_EQ(ok(call("menu.is_enabled", {{"handle", open["handle"]}})), false);
    EXPECT_EQ(ok(call("menu.is_checked", {{"handle", check["handle"]}})), true);
    EXPECT_EQ(ok(call("menu.set_checked", {{"handle", check["handle"]}, {"checked", false}})), nullptr);
    EXPECT_EQ(ok(call("menu.is_checked", {{"handle", check["handle"]}})), false);
    EXPECT_EQ(ok(call("menu.set_accelerator", {{"handle", open["handle"]}, {"accelerator", nullptr}})), nullptr);
    // A null accelerator takes away the one given when the item was made.
    EXPECT_FALSE(std::static_pointer_cast<MenuItem>(node(open["handle"]))->accelerator());

    // A position past the end answers null when removing, whereas `menu.insert` refuses such a
    // position.
    EXPECT_EQ(ok(call("menu.remove_at", {{"handle", menu["handle"]}, {"position", 9}})), nullptr);
    EXPECT_EQ(ok(call("menu.remove_at", {{"handle", menu["handle"]}, {"position", 0}})), sub);
    EXPECT_EQ(ok(call("menu.remove", {{"handle", menu["handle"]}, {"item", open["handle"]}})), nullptr);
    // The item was taken out by the call before. Removing by handle refuses an item that is not
    // listed, unlike removing by position.
    EXPECT_EQ(rejected(call("menu.remove", {{"handle", menu["handle"]}, {"item", open["handle"]}})),
              "invalid args `item` for command `menu.remove`: the item is not in this menu");
    // `sub` and `open` are gone; the separator and `quit` remain.
    EXPECT_EQ(ok(call("menu.items", {{"handle", menu["handle"]}})).size(), 2u);
}

TEST_F(MenuOperations, WrongKindsAndBadValuesAreRejected) {
    // These three get the handles 1, 2 and 3, which the messages below quote, so their order
    // matters.
    const Json menu = make({{"kind", "menu"}});
    const Json plain = make({{"kind", "item"}, {"text", "x"}});
    const Json image = ok(call("image.new", {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}}));
    const std::tuple<std::string, Json, std::string> cases[] = {
        {"menu.new",
         {{"kind", "button"}},
         "invalid args `kind` for command `menu.new`: invalid value: string \"button\", expected one of menu, item, "
         "check, icon, submenu, predefined"},
        {"menu.new",
         {{"kind", "item"}},
         "invalid args `text` for command `menu.new`: command menu.new missing required key text"},
        {"menu.new",
         {{"kind", "predefined"}, {"predefined", "fly"}},
         "invalid args `predefined` for command `menu.new`: invalid value: string \"fly\", expected one of "
         "separator, undo, redo, cut, copy, paste, select_all, minimize, maximize, hide, close_window, quit, about"},
        {"menu.new",
         {{"kind", "item"}, {"text", "x"}, {"accelerator", "Ctrl+Nope"}},
         "invalid args `accelerator` for command `menu.new`: invalid value: "},
        {"menu.append",
         {{"handle", plain["handle"]}, {"items", {plain["handle"]}}},
         "invalid args `handle` for command `menu.append`: the resource with the handle 2 is a menu item that holds "
         "no items, not a menu or submenu"},
        {"menu.append",
         {{"handle", image["handle"]}, {"items", {plain["handle"]}}},
         "invalid args `handle` for command `menu.append`: the resource with the handle 3 is an image, not a menu or "
         "submenu"},
        {"menu.append",
         {{"handle", menu["handle"]}, {"items", {plain["handle"], menu["handle"]}}},
         "invalid args `items` for command `menu.append`: the resource with the handle 1 is a menu, not a menu item"},
        {"menu.append",
         {{"handle", menu["handle"]}, {"items", "2"}},
         "invalid args `items` for command `menu.append`: invalid type: string \"2\", expected a menu item handle or "
         "an array of them"},
        {"menu.insert",
         {{"handle", menu["handle"]}, {"items", {plain["handle"]}}, {"position", 3}},
         "invalid args `position` for command `menu.insert`: the position 3 is outside a menu of 0 items"},
        {"menu.text",
         {{"handle", menu["handle"]}},
         "invalid args `handle` for command `menu.text`: the resource with the handle 1 is a menu, not a menu item"},
        {"menu.is_checked",
         {{"handle", plain["handle"]}},
         "invalid args `handle` for command `menu.is_checked`: the menu item is not a check item"},
        {"menu.set_icon",
         {{"handle", plain["handle"]}, {"icon", image["handle"]}},
         "invalid args `handle` for command `menu.set_icon`: the menu item is not an icon item"},
        {"menu.popup",
         {{"handle", menu["handle"]}, {"x", 5}},
         "invalid args `y` for command `menu.popup`: command menu.popup missing required key y"},
        {"menu.popup",
         {{"handle", menu["handle"]}, {"label", "other"}},
         "invalid args `label` for command `menu.popup`: there is no window labelled \"other\""},
    };
    for (const auto& [command, args, text] : cases) {
        const std::string got = rejected(call(command, args));
        // Only the beginning is compared, because the row for the bad accelerator stops before the
        // reason that follows "invalid value: ".
        EXPECT_EQ(got.substr(0, text.size()), text) << command << " " << args.dump();
    }
    // A failed append changes nothing, also when some of its items would have fitted.
    const Json other = make({{"kind", "item"}, {"text", "y"}});
    ok(call("menu.append", {{"handle", menu["handle"]}, {"items", {plain["handle"]}}}));
    // `other` comes first and would fit, and `plain` is then refused as a duplicate. Inserting one
    // by one without undoing would leave two items here, not one.
    EXPECT_EQ(
        rejected(call("menu.append", {{"handle", menu["handle"]}, {"items", {other["handle"], plain["handle"]}}})),
        "invalid args `items` for command `menu.append`: the item is in this menu already");
    EXPECT_EQ(ok(call("menu.items", {{"handle", menu["handle"]}})).size(), 1u);
}

TEST_F(MenuOperations, IconsComeFromImagesOrFiles) {
    const Json image = ok(call("image.new", {{"rgba", {9, 8, 7, 6}}, {"width", 1}, {"height", 1}}));
    const Json icon = make({{"kind", "icon"}, {"text", "Resim"}, {"icon", image["handle"]}});
    auto item = std::static_pointer_cast<MenuItem>(node(icon["handle"]));
    ASSERT_TRUE(item->icon());
    // A 1 by 1 image is a single pixel of four bytes.
    EXPECT_EQ(item->icon()->rgba, (Bytes{9, 8, 7, 6}));
    // The icon stays with the item when the page releases the image.
    ok(call("resources.close", {{"handle", image["handle"]}}));
    EXPECT_TRUE(item->icon());
    // A string is read as the path of an image file and a number as an image handle, while null
    // takes the icon off; other types are refused.
    EXPECT_EQ(ok(call("menu.set_icon", {{"handle", icon["handle"]}, {"icon", "/images/red.png"}})), nullptr);
    EXPECT_EQ(item->icon()->rgba, (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(rejected(call("menu.set_icon", {{"handle", icon["handle"]}, {"icon", "/etc/shadow"}})),
              "invalid args `icon` for command `menu.set_icon`: \"/etc/shadow\" is not a regular file");
    EXPECT_EQ(rejected(call("menu.set_icon", {{"handle", icon["handle"]}, {"icon", true}})),
              "invalid args `icon` for command `menu.set_icon`: invalid type: boolean `true`, expected an image "
              "handle or the path of an image file");
    EXPECT_EQ(ok(call("menu.set_icon", {{"handle", icon["handle"]}, {"icon", nullptr}})), nullptr);
    EXPECT_FALSE(item->icon());
}

TEST_F(MenuOperations, ChoosingAnItemTellsThePageAndTheMenuHandler) {
    const Json menu = make({{"kind", "menu"}});
    const Json check = make({{"kind", "check"}, {"id", "mute"}, {"text", "Sessiz"}});
    const Json show = make({{"kind", "item"}, {"id", "show"}, {"text", "Göster"}});
    const Json close = make({{"kind", "predefined"}, {"predefined", "close_window"}});
    const Json quit = make({{"kind", "predefined"}, {"predefined", "quit"}});
    ok(call("menu.append", {{"handle", menu["handle"]},
                            {"items", {check["handle"], show["handle"], close["handle"], quit["handle"]}}}));
    // No label is given, and the popup lands on the window "main". Both coordinates are passed,
    // since x without y is refused.
    EXPECT_EQ(ok(call("menu.popup", {{"handle", menu["handle"]}, {"x", 10}, {"y", 20.5}})), nullptr);
    ASSERT_EQ(app.presenter.popups.size(), 1u);
    auto& shown = app.presenter.popups.front();
    EXPECT_EQ(shown.window, "main");
    ASSERT_TRUE(shown.position);
    EXPECT_EQ(shown.position->y, 20.5);

    // As the setup routine does once it has found the main window.
    close_handling.install(window::MainWindow::present);
    // The positions follow the append: 0 is the check item, 1 `show`, 2 the close item and 3 the
    // quit item. The check item is chosen twice to see it go on and then off again.
    shown.choose({0});
    shown.choose({0});
    shown.choose({1});
    shown.choose({2});
    shown.choose({3});
    using fakes::Emitted;
    // Only the check item's event carries `checked`, and it holds the state after the choice: it
    // starts off, so the first event says true and the second false. The predefined items send an
    // event as well as doing their own work.
    EXPECT_EQ(app.base.emitted, (std::vector<Emitted>{{"main", "dt-menu-item", {{"id", "mute"}, {"checked", true}}},
                                                      {"main", "dt-menu-item", {{"id", "mute"}, {"checked", false}}},
                                                      {"main", "dt-menu-item", {{"id", "show"}}},
                                                      {"main", "dt-menu-item", {{"id", close["id"]}}},
                                                      {"main", "dt-menu-item", {{"id", quit["id"]}}}}));
    // The handler gets the ids alone, in the same order as the page's events.
    EXPECT_EQ(events.menu_items, (std::vector<std::string>{"mute", "mute", "show", close["id"], quit["id"]}));
    // The close item is answered as the window manager's close button is: with no status
    // icon to bring it back, the main window is minimized, not closed.
    EXPECT_TRUE(main.minimized);
    EXPECT_TRUE(main.visible);
    // One request with the code 0, from the quit item; closing the window asks for no exit.
    EXPECT_EQ(app.base.exit_requests, std::vector<int>{0});
}

TEST_F(MenuOperations, DefaultMenuAndWindowMenus) {
    const Json menu = ok(call("menu.create_default"));
    const Json top = ok(call("menu.items", {{"handle", menu["handle"]}}));
    std::vector<std::string> texts;
    // These items were not made through `menu.new`, yet each listed entry has a handle that the
    // other commands accept.
    for (const auto& entry : top) texts.push_back(ok(call("menu.text", {{"handle", entry["handle"]}})));
    EXPECT_EQ(texts, (std::vector<std::string>{"Dosya", "Düzen", "Pencere", "Yardım"}));
    const Json help = ok(call("menu.items", {{"handle", top[3]["handle"]}}));
    EXPECT_EQ(ok(call("menu.text", {{"handle", help[0]["handle"]}})), "DorvaTak Hakkında");

    EXPECT_EQ(ok(call("menu.set_as_app_menu", {{"handle", menu["handle"]}})), nullptr);
    EXPECT_EQ(ok(call("menu.set_as_window_menu", {{"handle", menu["handle"]}, {"label", "main"}})), nullptr);
    EXPECT_EQ(rejected(call("menu.set_as_window_menu", {{"handle", menu["handle"]}, {"label", "x"}})),
              "invalid args `label` for command `menu.set_as_window_menu`: there is no window labelled \"x\"");
    // One for each accepted call; the call with the unknown label sent nothing.
    ASSERT_EQ(app.presenter.window_menus.size(), 2u);
    // The about item opens the dialog; edit items go to the web view.
    const Json edit = ok(call("menu.items", {{"handle", top[1]["handle"]}}));
    // {3, 0} is the first item under "Yardım" and {1, 3} the fourth under "Düzen". The 2 in the
    // recorded edit request is therefore not the item's position.
    app.presenter.window_menus[0].choose({3, 0});
    app.presenter.window_menus[0].choose({1, 3});
    EXPECT_EQ(app.presenter.about, std::vector<std::string>{"DorvaTak " + std::string(build::version)});
    EXPECT_EQ(app.details.requests, std::vector<std::string>{"edit(2)"});
    // macOS's own menus mean nothing here, but the handle is still checked.
    EXPECT_EQ(ok(call("menu.set_as_help_menu", {{"handle", top[3]["handle"]}})), nullptr);
    EXPECT_EQ(ok(call("menu.set_as_windows_menu", {{"handle", top[2]["handle"]}})), nullptr);
    EXPECT_EQ(rejected(call("menu.set_as_help_menu", {{"handle", 99}})),
              "invalid args `handle` for command `menu.set_as_help_menu`: there is no resource with the handle 99");
    // Kept to the end of the test, because from here on the desktop has nothing to present menus
    // with. The refusal names the command and blames no argument, although the handle is valid.
    app.has_presenter = false;
    EXPECT_EQ(rejected(call("menu.popup", {{"handle", menu["handle"]}})),
              "`menu.popup` is not available on this desktop");
}

TEST_F(MenuOperations, APageThatGoesTakesItsMenusWithIt) {
    const Json menu = make({{"kind", "menu"}});
    // A weak pointer, so that the test does not itself keep the menu alive; a shared one would
    // make the check below fail.
    std::weak_ptr<resources::MenuNode> watched = node(menu["handle"]);
    // Being shown as a menu bar must not keep the menu alive either once the page's resources are
    // cleared.
    ok(call("menu.set_as_app_menu", {{"handle", menu["handle"]}}));
    resources.clear_for_page();
    EXPECT_TRUE(watched.expired());
    // A released handle is reported differently from one that was never given out, such as 99 in
    // the test above.
    EXPECT_EQ(rejected(call("menu.items", {{"handle", menu["handle"]}})),
              "invalid args `handle` for command `menu.items`: the resource with the handle 1 has been released");
}

}  // namespace
}  // namespace dorvatak
