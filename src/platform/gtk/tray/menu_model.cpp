/*
 * Turns the plain menu descriptions of a tray into the model tree that the renderers read, and
 * wraps the caller's choice handler so that it receives an item's id. model_kind and fill do the
 * conversion, one nested list at a time.
 */
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

namespace {

using Kind = desktop::MenuItemDescription::Kind;

resources::MenuItemKind model_kind(Kind kind) {
    switch (kind) {
    case Kind::check: return resources::MenuItemKind::check;
    case Kind::icon: return resources::MenuItemKind::icon;
    case Kind::submenu: return resources::MenuItemKind::submenu;
    case Kind::separator: return resources::MenuItemKind::predefined;
    case Kind::item: return resources::MenuItemKind::normal;
    }
    return resources::MenuItemKind::normal;
}

// The core made the description from a model within the model's limits, so every insert
// fits; the depth of this recursion is bounded by them too.
void fill(resources::MenuNode& node, const std::vector<desktop::MenuItemDescription>& items) {
    for (const auto& description : items) {
        auto item =
            std::make_shared<resources::MenuItem>(model_kind(description.kind), description.id, description.text);
        // model_kind says only predefined for a separator; which predefined item it is has to be
        // set here.
        if (description.kind == Kind::separator) item->set_predefined(resources::PredefinedItem::separator);
        item->set_enabled(description.enabled);
        item->set_checked(description.checked);
        item->set_accelerator(description.accelerator);
        if (description.icon) item->set_icon(description.icon);
        if (description.kind == Kind::submenu) fill(*item, description.items);
        // Inserting at the current size appends, which keeps the order of the description.
        node.insert(std::move(item), node.items().size());
    }
}

}  // namespace

std::shared_ptr<resources::Menu> menu_model(const std::vector<desktop::MenuItemDescription>& items) {
    auto menu = std::make_shared<resources::Menu>("");
    fill(*menu, items);
    return menu;
}

// The returned pointer is never null, even for an empty `chosen`; the handler then does nothing,
// as it does for a null item.
std::shared_ptr<const desktop::MenuPresenter::Activated> reporting_ids(desktop::MenuChoice chosen) {
    return std::make_shared<const desktop::MenuPresenter::Activated>(
        [chosen = std::move(chosen)](const std::shared_ptr<resources::MenuItem>& item) {
            if (item && chosen) chosen(item->id());
        });
}

std::string literal_menu_label(std::string_view text) {
    std::string label;
    label.reserve(text.size());
    for (const char c : text) {
        // A text such as "a_b" becomes "a__b".
        if (c == '_') label += '_';
        label += c;
    }
    return label;
}

}  // namespace dorvatak::gtk
