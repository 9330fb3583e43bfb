#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/menus.hpp"
#include "resources/menu.hpp"

namespace dorvatak::menus {

// A page's menu as the desktop is given it, in a pop-up, a menu bar or a status icon: the
// entries by value, each with an id unique in this description, and the page's item behind
// every id. An item listed in two places gets two ids.
struct DescribedMenu {
    std::vector<desktop::MenuItemDescription> items;
    std::map<std::string, std::weak_ptr<resources::MenuItem>, std::less<>> by_id;
};

DescribedMenu describe_menu(const resources::MenuNode& menu);

// What a choice among `ids` does: the page's item behind the chosen id reaches `activated`,
// while the item exists; an id the description never gave is ignored.
desktop::MenuChoice choice_for(std::map<std::string, std::weak_ptr<resources::MenuItem>, std::less<>> ids,
                               desktop::MenuPresenter::Activated activated);

// Where a followed menu is shown: it is handed the description (nullopt once the page's menu
// is gone) and the choice.
using MenuPlace =
    std::function<void(std::optional<std::vector<desktop::MenuItemDescription>> items, desktop::MenuChoice chosen)>;

// Whether following a menu keeps it alive: a status icon shows the menu it was given for as
// long as it has it; a menu bar shows a menu only while the page keeps it.
enum class Keep { menu, nothing };

// Shows the page's `menu` at `place` now and again on the loop's next turn after the page has
// changed it (any number of changes in one turn give one description); a choice reaches
// `activated` with the page's item. What follows the menu lives as long as the place keeps
// the choice it was last given.
void follow_page_menu(desktop::Application& app, const std::shared_ptr<resources::MenuNode>& menu, Keep keep,
                      desktop::MenuPresenter::Activated activated, MenuPlace place);

// Puts the page's `menu` on `icon`, or takes the icon's menu away (nullptr).
void show_on_tray(desktop::Application& app, const std::shared_ptr<desktop::Tray>& icon,
                  const std::shared_ptr<resources::MenuNode>& menu, desktop::MenuPresenter::Activated activated);

// Shows the page's `menu` as the bar of the window labelled `window_label`, and keeps the bar
// up to date until another menu takes its place.
void show_as_window_menu(desktop::Application& app, std::string_view window_label,
                         const std::shared_ptr<resources::MenuNode>& menu, desktop::MenuPresenter::Activated activated);

// Pops the page's `menu` up as it is now over the window labelled `window_label`.
Result<Unit> popup_page_menu(desktop::Application& app, const resources::MenuNode& menu, std::string_view window_label,
                             std::optional<desktop::MenuPosition> position,
                             desktop::MenuPresenter::Activated activated);

}  // namespace dorvatak::menus
