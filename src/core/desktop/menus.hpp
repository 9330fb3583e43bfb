#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/image.hpp"
#include "resources/menu.hpp"
#include "result.hpp"

namespace dorvatak::desktop {

// One entry of a menu the desktop shows, by value: the backend keeps its own copy. A choice
// reports the entry's `id`, which is unique within the menu it was given in.
struct MenuItemDescription {
    enum class Kind { item, check, icon, submenu, separator };

    std::string id{};
    std::string text{};
    bool enabled = true;
    Kind kind = Kind::item;
    bool checked = false;  // a check item's
    std::optional<resources::Accelerator> accelerator{};
    std::shared_ptr<const resources::RgbaImage> icon{};  // an icon item's; the pixels never change
    std::vector<MenuItemDescription> items{};            // a submenu's
};

// Hears the id of the menu entry the user chose.
using MenuChoice = std::function<void(std::string_view item_id)>;

// A place in a window's content, in logical points from its top-left corner.
struct MenuPosition {
    double x = 0;
    double y = 0;
};

// Shows the page's menus on the desktop. Menus come as descriptions, which the presenter
// copies; a choice reports the chosen entry's id.
class MenuPresenter {
public:
    // The page's item the user chose (a check item has not been toggled yet: that is the
    // core's call). Heard by the core, which maps chosen ids back to the page's items.
    using Activated = std::function<void(const std::shared_ptr<resources::MenuItem>& item)>;

    virtual ~MenuPresenter() = default;

    // Pops `menu` up over the window labelled `window_label`, at `position` or else at the
    // pointer; `chosen` hears of a choice while the pop-up is open.
    virtual Result<Unit> popup(std::vector<MenuItemDescription> menu, std::string_view window_label,
                               std::optional<MenuPosition> position, MenuChoice chosen) = 0;

    // Shows `menu` as a menu bar above the web view of the window labelled `window_label`,
    // replacing any other bar; nullopt takes the bar away. The bar shows `menu` until the
    // next call, which gives the whole menu again whenever the page changed it; `chosen`
    // hears of every choice and is dropped with the bar.
    virtual void set_window_menu(std::string_view window_label, std::optional<std::vector<MenuItemDescription>> menu,
                                 MenuChoice chosen) = 0;

    // The "about" item's dialog.
    virtual void show_about(std::string_view product_name, std::string_view version, std::string_view description) = 0;
};

}  // namespace dorvatak::desktop
