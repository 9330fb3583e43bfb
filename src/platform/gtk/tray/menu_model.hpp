#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/resources/menu.hpp"
#include "platform/menus.hpp"
#include "platform/tray.hpp"

namespace dorvatak::gtk {

// A status icon's menu: the model it shows and what a choice in it does.
struct TrayMenu {
    std::shared_ptr<resources::MenuNode> model;
    std::shared_ptr<const platform::MenuPresenter::Activated> activated;
};

// The shell's own menu descriptions as a model, so that one renderer shows every menu.
std::shared_ptr<resources::Menu> menu_model(const std::vector<platform::MenuItemDescription>& items);

// The texts that menus take as mnemonics ("_Open") are meant literally here: every
// underscore is doubled, so that a text reaches the user as it was given.
std::string literal_menu_label(std::string_view text);

}  // namespace dorvatak::gtk
