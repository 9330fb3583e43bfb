#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/menus.hpp"
#include "desktop/tray.hpp"
#include "resources/menu.hpp"

namespace dorvatak::tray {

// A page's menu as a status icon is given it: the entries by value, each with an id unique
// in this description, and the page's item behind every id. An item listed in two places
// gets two ids.
struct DescribedMenu {
    std::vector<desktop::MenuItemDescription> items;
    std::map<std::string, std::weak_ptr<resources::MenuItem>, std::less<>> by_id;
};

DescribedMenu describe_menu(const resources::MenuNode& menu);

// Puts the page's `menu` on `icon`, or takes the icon's menu away (nullptr). The icon is given
// the description now and again on the loop's next turn after the page has changed the menu
// (any number of changes in one turn give one description); a choice reaches `activated` with
// the page's item, while it exists. What follows the menu lives as long as the icon keeps it.
void show_page_menu(desktop::Application& app, const std::shared_ptr<desktop::Tray>& icon,
                    std::shared_ptr<resources::MenuNode> menu, desktop::MenuPresenter::Activated activated);

}  // namespace dorvatak::tray
