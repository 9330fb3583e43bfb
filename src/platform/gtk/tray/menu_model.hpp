#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/menus.hpp"
#include "desktop/tray.hpp"
#include "resources/menu.hpp"

namespace dorvatak::gtk {

// A status icon's menu: the model it shows and what a choice in it does.
struct TrayMenu {
    std::shared_ptr<resources::MenuNode> model;
    std::shared_ptr<const desktop::MenuPresenter::Activated> activated;
};

// A menu description as a model of the backend's own, so that one renderer shows
// every menu. Ids stay as given.
std::shared_ptr<resources::Menu> menu_model(const std::vector<desktop::MenuItemDescription>& items);

// What choosing an item of such a model does: `chosen` hears the item's id.
std::shared_ptr<const desktop::MenuPresenter::Activated> reporting_ids(desktop::MenuChoice chosen);

// The texts that menus take as mnemonics ("_Open") are meant literally here: every
// underscore is doubled, so that a text reaches the user as it was given.
std::string literal_menu_label(std::string_view text);

}  // namespace dorvatak::gtk
