#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.hpp"

namespace dorvatak::gtk {

// What a menu item's activation reports: the identifier of the item.
using MenuActivation = std::function<void(std::string_view item_id)>;

// The texts that menus take as mnemonics ("_Open") are meant literally here: every
// underscore is doubled, so that a text reaches the user as it was given.
std::string literal_menu_label(std::string_view text);

}  // namespace dorvatak::gtk
