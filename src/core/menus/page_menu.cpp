/*
 * Copies a page's menu into plain entries for the desktop and leads a chosen id back to the page's
 * item. A pop-up is described once, with a choice that owns its own id map. Tray and window menus
 * are followed instead: an observer posts a task to the loop, and the task describes the menu
 * again. A Binding holds the state of one followed menu; the choice given to the place owns it,
 * while the observer and the posted task hold it weakly.
 */
#include "menus/page_menu.hpp"

#include <utility>

namespace dorvatak::menus {

namespace {

using desktop::MenuItemDescription;
using resources::MenuItemKind;
using ItemIds = std::map<std::string, std::weak_ptr<resources::MenuItem>, std::less<>>;

MenuItemDescription::Kind kind_of(const resources::MenuItem& item) {
    // Tested first because the switch below never yields a separator.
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
        // The map is shared by all levels, so its size numbers the entries across the whole tree.
        // The item is added before the recursion, which keeps a submenu's id apart from its
        // children's: A, a submenu B holding C, then D become 1, 2, 3 and 4.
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

// What follows one page menu at one place; the place owns it through the choice it was given.
struct Binding {
    // Held by reference, so the application must outlive the binding.
    desktop::Application& app;
    std::weak_ptr<resources::MenuNode> menu;
    std::shared_ptr<resources::MenuNode> kept;  // the menu, when following it keeps it alive
    desktop::MenuPresenter::Activated activated;
    MenuPlace place;
    ItemIds by_id;
    resources::MenuSubscription subscription;
    bool scheduled = false;
};

void describe_onto(const std::shared_ptr<Binding>& binding) {
    const auto menu = binding->menu.lock();
    if (!menu) {
        // With the map emptied, a choice that still arrives finds no item.
        binding->by_id.clear();
        binding->place(std::nullopt, {});
        return;
    }
    DescribedMenu described = describe_menu(*menu);
    // Stored before the place is called, so the new ids already lead to their items when the
    // entries are shown.
    binding->by_id = std::move(described.by_id);
    // The place keeps the choice, and the choice keeps the binding: a new menu, or the
    // place's end, ends it.
    binding->place(std::move(described.items), [binding](std::string_view item_id) {
        const auto found = binding->by_id.find(item_id);
        if (found == binding->by_id.end()) return;
        if (auto item = found->second.lock()) binding->activated(item);
    });
}

}  // namespace

DescribedMenu describe_menu(const resources::MenuNode& menu) {
    DescribedMenu described;
    describe_items(menu, described.items, described);
    return described;
}

// The returned choice owns the map and the callback, and holds the items weakly, so it works
// without a Binding and keeps no item alive.
desktop::MenuChoice choice_for(ItemIds ids, desktop::MenuPresenter::Activated activated) {
    return [ids = std::move(ids), activated = std::move(activated)](std::string_view item_id) {
        const auto found = ids.find(item_id);
        if (found == ids.end()) return;
        if (auto item = found->second.lock()) activated(item);
    };
}

// `menu` must not be null, as it is observed right away; show_on_tray and show_as_window_menu test
// it first.
void follow_page_menu(desktop::Application& app, const std::shared_ptr<resources::MenuNode>& menu, Keep keep,
                      desktop::MenuPresenter::Activated activated, MenuPlace place) {
    auto binding = std::make_shared<Binding>(
        Binding{app, menu, keep == Keep::menu ? menu : nullptr, std::move(activated), std::move(place), {}, {}, false});
    // Weak, so that observing the menu does not itself keep the binding alive. The local strong
    // pointer lasts until describe_onto has given the place a choice that owns one.
    std::weak_ptr<Binding> weak = binding;
    binding->subscription = menu->observe([weak] {
        const auto alive = weak.lock();
        // Three changes before the posted task runs set the flag once and post one task.
        if (!alive || alive->scheduled) return;
        alive->scheduled = true;
        alive->app.post([weak] {
            const auto again = weak.lock();
            if (!again) return;
            // Cleared before describing, so a change reported while the place is being updated
            // posts a new task instead of being lost.
            again->scheduled = false;
            describe_onto(again);
        });
    });
    describe_onto(binding);
}

void show_on_tray(desktop::Application& app, const std::shared_ptr<desktop::Tray>& icon,
                  const std::shared_ptr<resources::MenuNode>& menu, desktop::MenuPresenter::Activated activated) {
    if (!menu) return icon->set_menu({}, {});
    // The icon keeps the choice, the choice the binding, and the binding this place; a strong
    // pointer to the icon would close a cycle.
    std::weak_ptr<desktop::Tray> weak_icon = icon;
    follow_page_menu(
        app, menu, Keep::menu, std::move(activated),
        [weak_icon](std::optional<std::vector<desktop::MenuItemDescription>> items, desktop::MenuChoice chosen) {
            const auto alive = weak_icon.lock();
            if (!alive) return;
            alive->set_menu(items ? std::move(*items) : std::vector<desktop::MenuItemDescription>{}, std::move(chosen));
        });
}

void show_as_window_menu(desktop::Application& app, std::string_view window_label,
                         const std::shared_ptr<resources::MenuNode>& menu,
                         desktop::MenuPresenter::Activated activated) {
    auto& presenter = app.menu_presenter();
    if (!menu) return presenter.set_window_menu(window_label, std::nullopt, {});
    // The label is copied because later updates run after the caller's view may have ended; the
    // presenter is captured by reference and must outlive the place.
    follow_page_menu(app, menu, Keep::nothing, std::move(activated),
                     [&presenter, label = std::string(window_label)](
                         std::optional<std::vector<desktop::MenuItemDescription>> items, desktop::MenuChoice chosen) {
                         presenter.set_window_menu(label, std::move(items), std::move(chosen));
                     });
}

Result<Unit> popup_page_menu(desktop::Application& app, const resources::MenuNode& menu, std::string_view window_label,
                             std::optional<desktop::MenuPosition> position,
                             desktop::MenuPresenter::Activated activated) {
    // Items and ids come from the same snapshot, so later changes to the menu do not reach an open
    // pop-up.
    DescribedMenu described = describe_menu(menu);
    return app.menu_presenter().popup(std::move(described.items), window_label, position,
                                      choice_for(std::move(described.by_id), std::move(activated)));
}

}  // namespace dorvatak::menus
