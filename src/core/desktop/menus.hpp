#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "resources/menu.hpp"
#include "result.hpp"

namespace dorvatak::desktop {

// A place in a window's content, in logical points from its top-left corner.
struct MenuPosition {
    double x = 0;
    double y = 0;
};

// Shows the page's menus on the desktop, from the core's model. It keeps no menu alive:
// when the last owner drops a menu, its menu bar disappears and its pop-up stops reacting.
// Changes to the model show at once in a menu bar.
class MenuPresenter {
public:
    // The user chose `item` (a check item has not been toggled yet: that is the core's call).
    using Activated = std::function<void(const std::shared_ptr<resources::MenuItem>& item)>;

    virtual ~MenuPresenter() = default;

    // Pops `menu` up over the window labelled `window_label`, at `position` or else at the
    // pointer.
    virtual Result<Unit> popup(const std::shared_ptr<resources::MenuNode>& menu, std::string_view window_label,
                               std::optional<MenuPosition> position, Activated activated) = 0;

    // Shows `menu` as a menu bar above the web view of the window labelled `window_label`,
    // replacing any other; nullptr takes the bar away.
    virtual void set_window_menu(std::string_view window_label, const std::shared_ptr<resources::MenuNode>& menu,
                                 Activated activated) = 0;

    // The "about" item's dialog.
    virtual void show_about(std::string_view product_name, std::string_view version, std::string_view description) = 0;
};

}  // namespace dorvatak::desktop
