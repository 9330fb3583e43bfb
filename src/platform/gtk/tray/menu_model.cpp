#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

std::shared_ptr<resources::Menu> menu_model(const std::vector<desktop::MenuItemDescription>& items) {
    auto menu = std::make_shared<resources::Menu>("");
    for (const auto& description : items) {
        auto item =
            std::make_shared<resources::MenuItem>(resources::MenuItemKind::normal, description.id, description.text);
        item->set_enabled(description.enabled);
        menu->insert(std::move(item), menu->items().size());
    }
    return menu;
}

std::string literal_menu_label(std::string_view text) {
    std::string label;
    label.reserve(text.size());
    for (const char c : text) {
        if (c == '_') label += '_';
        label += c;
    }
    return label;
}

}  // namespace dorvatak::gtk
