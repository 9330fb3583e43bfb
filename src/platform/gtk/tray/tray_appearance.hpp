#pragma once

#include <string>

#include "platform/gtk/tray/tray_icon_image.hpp"

namespace dorvatak::gtk {

// What a status icon shows, whichever protocol shows it.
struct TrayAppearance {
    std::string id;
    TrayIconImage icon;
    std::string title;  // beside the icon, where the panel can show a text; empty for none
    std::string tooltip;
    bool visible = true;
    bool menu_on_left_click = true;  // the right button always opens the menu
};

}  // namespace dorvatak::gtk
