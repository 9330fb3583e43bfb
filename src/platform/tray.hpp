/*
 * Describes a status icon and its menu as plain data, and gives callers an abstract handle for
 * changing a shown icon's title and tooltip.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/icon.hpp"

namespace dorvatak::platform {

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
    // Deleting through a `Tray` pointer must run the implementation's own destructor.
    virtual ~Tray() = default;
    virtual std::string_view id() const = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual void set_tooltip(std::string_view tooltip) = 0;
};

}  // namespace dorvatak::platform
