#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/menus.hpp"
#include "icon.hpp"
#include "resources/menu.hpp"

namespace dorvatak::desktop {

struct MenuItemDescription {
    std::string id;
    std::string text;
    bool enabled = true;
};

struct TrayDescription {
    std::string id;
    Icon icon;
    std::string tooltip;
    std::vector<MenuItemDescription> menu;
};

// A status icon in the desktop's panel.
class Tray {
public:
    virtual ~Tray() = default;
    virtual std::string_view id() const = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual void set_tooltip(std::string_view tooltip) = 0;

    // What the page's own status icons can change besides; a desktop (or a test's stand-in)
    // that cannot, leaves the icon as it is.
    //
    // The image is copied.
    virtual void set_icon(const Icon& /*icon*/) {}
    // The page's menu in place of the icon's menu, shown as the model stands at each moment;
    // `activated` hears of every choice. nullptr leaves the icon without a menu.
    // By value: the backends' overrides keep what they are given; only this default drops it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void set_menu(std::shared_ptr<resources::MenuNode> /*menu*/, MenuPresenter::Activated /*activated*/) {}
    virtual void set_visible(bool /*visible*/) {}
    // Whether a press of the left button opens the menu too (the right button always does).
    virtual void set_menu_on_left_click(bool /*on*/) {}
    // Whether a panel or system tray shows the icon to the user right now.
    virtual bool shown_by_desktop() const { return true; }
};

}  // namespace dorvatak::desktop
