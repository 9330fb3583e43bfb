/*
 * Describes a page's menu by value for a status icon and keeps that description current. Each
 * description comes with a map from its ids to the page's items, and the two are replaced
 * together. The observer on the menu does no describing itself: it posts one task to the
 * application, which describes the menu as it is by then.
 */
#include "tray/page_tray_menu.hpp"

#include <utility>

namespace dorvatak::tray {

namespace {

using desktop::MenuItemDescription;
using resources::MenuItemKind;

MenuItemDescription::Kind kind_of(const resources::MenuItem& item) {
    // A separator is recognised by its predefined value, whatever kind() says; the other
    // predefined items become plain items.
    if (item.predefined() == resources::PredefinedItem::separator) return MenuItemDescription::Kind::separator;
    switch (item.kind()) {
    case MenuItemKind::check: return MenuItemDescription::Kind::check;
    case MenuItemKind::icon: return MenuItemDescription::Kind::icon;
    case MenuItemKind::submenu: return MenuItemDescription::Kind::submenu;
    case MenuItemKind::normal:
    case MenuItemKind::predefined: return MenuItemDescription::Kind::item;
    }
    return MenuItemDescription::Kind::item;
}

// The model keeps a menu within max_menu_entries entries and max_menu_depth levels, which
// bounds the description and the depth of this recursion.
void describe_items(const resources::MenuNode& node, std::vector<MenuItemDescription>& into, DescribedMenu& menu) {
    for (const auto& item : node.items()) {
        MenuItemDescription entry;
        // The map is shared by all levels, so its size numbers the entries in depth-first order: a
        // submenu with id 2 and two children gives them 3 and 4, and its next sibling gets 5. The
        // item must enter the map before the recursion, or its first child would take the same id.
        entry.id = std::to_string(menu.by_id.size() + 1);
        menu.by_id.emplace(entry.id, item);
        entry.kind = kind_of(*item);
        entry.text = item->text();
        entry.enabled = item->enabled();
        entry.checked = item->checked();
        entry.accelerator = item->accelerator();
        entry.icon = item->icon();
        if (item->kind() == MenuItemKind::submenu) describe_items(*item, entry.items, menu);
        into.push_back(std::move(entry));
    }
}

// What follows one page menu on one icon; the icon owns it through the choice it was given.
struct Binding {
    // Held by reference, so the application has to outlive the binding.
    desktop::Application& app;
    std::weak_ptr<desktop::Tray> icon;
    std::shared_ptr<resources::MenuNode> menu;
    desktop::MenuPresenter::Activated activated;
    std::map<std::string, std::weak_ptr<resources::MenuItem>, std::less<>> by_id;
    resources::MenuSubscription subscription;
    // True from the first change until the posted task starts; further changes in between post
    // nothing.
    bool scheduled = false;
};

void describe_onto(const std::shared_ptr<Binding>& binding) {
    const auto icon = binding->icon.lock();
    if (!icon) return;
    DescribedMenu described = describe_menu(*binding->menu);
    binding->by_id = std::move(described.by_id);
    // The icon keeps the choice, and the choice keeps the binding: a new menu, or the icon's
    // end, ends it.
    icon->set_menu(std::move(described.items), [binding](std::string_view item_id) {
        const auto found = binding->by_id.find(item_id);
        if (found == binding->by_id.end()) return;
        // The map holds weak references, so choosing an entry whose item is gone does nothing.
        if (auto item = found->second.lock()) binding->activated(item);
    });
}

}  // namespace

DescribedMenu describe_menu(const resources::MenuNode& menu) {
    DescribedMenu described;
    describe_items(menu, described.items, described);
    return described;
}

void show_page_menu(desktop::Application& app, const std::shared_ptr<desktop::Tray>& icon,
                    std::shared_ptr<resources::MenuNode> menu, desktop::MenuPresenter::Activated activated) {
    if (!menu) return icon->set_menu({}, {});
    auto binding = std::make_shared<Binding>(Binding{app, icon, std::move(menu), std::move(activated), {}, {}, false});
    // The observer must not own the binding, which itself owns the menu and the subscription; a
    // strong capture would keep all of them alive in a cycle.
    std::weak_ptr<Binding> weak = binding;
    binding->subscription = binding->menu->observe([weak] {
        const auto alive = weak.lock();
        if (!alive || alive->scheduled) return;
        alive->scheduled = true;
        alive->app.post([weak] {
            const auto again = weak.lock();
            if (!again) return;
            // Cleared before describing, so that a change made from here on posts a new task.
            again->scheduled = false;
            describe_onto(again);
        });
    });
    describe_onto(binding);
}

}  // namespace dorvatak::tray
