#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/menus.hpp"
#include "icon.hpp"

namespace dorvatak::desktop {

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

    // What the page's own status icons can change besides.
    //
    // The image is copied.
    virtual void set_icon(const Icon& icon) = 0;
    // The page's menu in place of the icon's menu: the icon shows `menu` until the next call,
    // which gives the whole menu again whenever the page changed it; `chosen` hears of every
    // choice. An empty menu leaves the icon without one.
    virtual void set_menu(std::vector<MenuItemDescription> menu, MenuChoice chosen) = 0;
    virtual void set_visible(bool visible) = 0;
    // Whether a press of the left button opens the menu too (the right button always does).
    virtual void set_menu_on_left_click(bool on) = 0;
    // Whether a panel or system tray shows the icon to the user right now.
    virtual bool shown_by_desktop() const = 0;
};

}  // namespace dorvatak::desktop
