/*
 * Keeps the graph of menus and items: each node owns its items through shared pointers, and each
 * item points back, unowned, at the nodes that list it. An insert or removal follows those back
 * links upward to find every node whose size changes, stores the new sizes and only then tells the
 * observers. Property setters on an item report along the same path. The back links and stored
 * sizes must always match the item lists, since cycle detection, the limits and the reports all
 * rest on them.
 */
#include "resources/menu.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "text/texts.hpp"

namespace dorvatak::resources {

namespace {

// The separator has no text; every other item's is in the text table.
struct PredefinedName {
    PredefinedItem item;
    std::string_view name;
    std::optional<text::Key> text;
};

// The lookups by name and by item both scan this table. The array size must match the rows: a
// missing row would be filled with zero values and read as a separator with an empty name.
constexpr std::array<PredefinedName, 13> predefined_names{{
    {PredefinedItem::separator, "separator", std::nullopt},
    {PredefinedItem::undo, "undo", text::Key::item_undo},
    {PredefinedItem::redo, "redo", text::Key::item_redo},
    {PredefinedItem::cut, "cut", text::Key::item_cut},
    {PredefinedItem::copy, "copy", text::Key::item_copy},
    {PredefinedItem::paste, "paste", text::Key::item_paste},
    {PredefinedItem::select_all, "select_all", text::Key::item_select_all},
    {PredefinedItem::minimize, "minimize", text::Key::item_minimize},
    {PredefinedItem::maximize, "maximize", text::Key::item_maximize},
    {PredefinedItem::hide, "hide", text::Key::item_hide},
    {PredefinedItem::close_window, "close_window", text::Key::item_close_window},
    {PredefinedItem::quit, "quit", text::Key::item_quit},
    {PredefinedItem::about, "about", text::Key::item_about},
}};

}  // namespace

// The match is exact, upper and lower case included; an unknown name gives nullopt.
std::optional<PredefinedItem> predefined_item_named(std::string_view name) {
    for (const auto& entry : predefined_names) {
        if (entry.name == name) return entry.item;
    }
    return std::nullopt;
}

std::string_view predefined_item_name(PredefinedItem item) {
    for (const auto& entry : predefined_names) {
        if (entry.item == item) return entry.name;
    }
    return "";
}

std::string predefined_item_text(PredefinedItem item, std::string_view product_name) {
    for (const auto& entry : predefined_names) {
        if (entry.item == item) return entry.text ? text::filled(*entry.text, {product_name}) : std::string();
    }
    return "";
}

std::string_view menu_item_kind_name(MenuItemKind kind) {
    switch (kind) {
    case MenuItemKind::normal: return "item";
    case MenuItemKind::check: return "check";
    case MenuItemKind::icon: return "icon";
    case MenuItemKind::submenu: return "submenu";
    case MenuItemKind::predefined: return "predefined";
    }
    // Reached only by a value outside the enumerators.
    return "item";
}

// The moved-from subscription is left with no list and the id 0, so its destructor unsubscribes
// nothing. Real ids start at 1.
MenuSubscription::MenuSubscription(MenuSubscription&& other) noexcept
    : observers_(std::move(other.observers_)), id_(std::exchange(other.id_, 0)) {}

MenuSubscription& MenuSubscription::operator=(MenuSubscription&& other) noexcept {
    // Without this test, assigning a subscription to itself would unsubscribe it.
    if (this != &other) {
        reset();
        observers_ = std::move(other.observers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Can be called repeatedly. The lock fails once the node's list is gone, and then there is nothing
// to erase.
void MenuSubscription::reset() {
    if (auto observers = observers_.lock()) observers->callbacks.erase(id_);
    observers_.reset();
    id_ = 0;
}

// Takes this node out of the back links of its items, which may live on in other menus and would
// otherwise keep a dangling pointer. Its own containers_ needs no such care: a listing owns the
// item, so no node lists this one any more.
MenuNode::~MenuNode() {
    for (const auto& item : items_) {
        auto& containers = item->containers_;
        if (const auto it = std::find(containers.begin(), containers.end(), this); it != containers.end()) {
            containers.erase(it);
        }
    }
    // Whoever shows this node learns that it is gone; the observers no longer reach it.
    auto observers = std::move(observers_);
    // Runs over a copy because a callback may reset its subscription, which erases from the list
    // held here.
    for (auto& [id, callback] : std::map(observers->callbacks)) callback();
}

namespace {

// Both limits are inclusive: 10000 entries pass, 10001 fail.
Result<Unit> within_bounds(std::size_t entries, std::size_t depth) {
    if (entries > max_menu_entries) {
        return Result<Unit>::failure("a menu may show at most " + std::to_string(max_menu_entries) +
                                     " entries, a submenu's counted wherever it is listed; this would make " +
                                     std::to_string(entries));
    }
    if (depth > max_menu_depth) {
        return Result<Unit>::failure("menus may nest at most " + std::to_string(max_menu_depth) +
                                     " levels deep; this would make " + std::to_string(depth));
    }
    return Unit{};
}

}  // namespace

// If an item is listed in submenus A and B, in that order, and both are in menu M, the nodes
// finish as M, A, B, item, and the result is item, B, A, M. This node is always first, which
// insert relies on.
std::vector<MenuNode*> MenuNode::with_containers() {
    // Depth first up the "is listed in" links, without recursion: a node is finished once
    // every node that lists it is. Reversed, that order puts each node before its containers.
    std::vector<MenuNode*> finished;
    std::unordered_set<const MenuNode*> seen{this};
    std::vector<std::pair<MenuNode*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // Node and position are copied out because emplace_back below may move the stack's
        // storage.
        MenuNode* node = stack.back().first;
        const std::size_t next = stack.back().second;
        if (next == node->containers_.size()) {
            finished.push_back(node);
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        MenuNode* container = node->containers_[next];
        // Marked as seen when pushed, so a container reached by two paths is queued once.
        if (seen.insert(container).second) stack.emplace_back(container, 0);
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

// Looks one level down and trusts the items' sizes, so those must be settled first. A plain item
// beside a submenu of three plain items gives 1 + (1 + 3) = 5 entries and 2 levels; an empty node
// has 0 of both.
MenuNode::Extent MenuNode::measure(const Extents& changed) const {
    Extent extent;
    for (const auto& item : items_) {
        const auto found = changed.find(item.get());
        const Extent& below = found == changed.end() ? item->extent_ : found->second;
        extent.entries += 1 + below.entries;
        extent.depth = std::max(extent.depth, 1 + below.depth);
    }
    return extent;
}

Result<Unit> MenuNode::insert(std::shared_ptr<MenuItem> item, std::size_t index) {
    if (!holds_items()) return Result<Unit>::failure("only menus and submenus hold items");
    if (!item) return Result<Unit>::failure("there is no item to insert");
    if (index > items_.size()) {
        return Result<Unit>::failure("the index " + std::to_string(index) + " is past the end of a menu of " +
                                     std::to_string(items_.size()) + " items");
    }
    if (std::find(items_.begin(), items_.end(), item) != items_.end()) {
        return Result<Unit>::failure("the item is in this menu already");
    }
    // The item would be inside itself exactly when it is this node or a node that lists it.
    const std::vector<MenuNode*> affected = with_containers();
    // The affected nodes include this one, so a submenu inserted into itself is caught along with
    // one that contains it further up.
    if (std::find(affected.begin(), affected.end(), item.get()) != affected.end()) {
        return Result<Unit>::failure("a submenu cannot be put inside itself");
    }

    // The sizes that this node and every node that lists it would have, all checked before
    // anything changes.
    Extents grown;
    // Worked out from the stored size, since the item is not in items_ yet. A menu of 2 plain
    // items (2 entries, 1 level) that gains a submenu of 3 plain items gets 2 + 1 + 3 = 6 entries
    // and 2 levels.
    Extent mine = extent_;
    mine.entries += 1 + item->extent_.entries;
    mine.depth = std::max(mine.depth, 1 + item->extent_.depth);
    if (auto fits = within_bounds(mine.entries, mine.depth); !fits) return fits;
    grown.emplace(this, mine);
    // Starts at 1 because this node is already in grown. The order of affected means that every
    // listed node whose size changes is in grown before its container is measured.
    for (std::size_t i = 1; i < affected.size(); ++i) {
        const Extent extent = affected[i]->measure(grown);
        if (auto fits = within_bounds(extent.entries, extent.depth); !fits) return fits;
        grown.emplace(affected[i], extent);
    }

    // The back link is set first because the next line moves the item away.
    item->containers_.push_back(this);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    for (MenuNode* node : affected) node->extent_ = grown.at(node);
    // Comes last, so observers find the lists and sizes already up to date.
    notify(affected);
    return Unit{};
}

bool MenuNode::remove(const MenuItem& item) {
    // Compares addresses, not identifiers, so another item with the same id is left alone.
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const std::shared_ptr<MenuItem>& listed) { return listed.get() == &item; });
    if (it == items_.end()) return false;
    remove_at(static_cast<std::size_t>(it - items_.begin()));
    return true;
}

std::shared_ptr<MenuItem> MenuNode::remove_at(std::size_t index) {
    if (index >= items_.size()) return nullptr;
    // This copy keeps the item alive after the erase, even when this menu held the last reference.
    auto item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    auto& containers = item->containers_;
    if (const auto it = std::find(containers.begin(), containers.end(), this); it != containers.end()) {
        containers.erase(it);
    }
    // Nothing grows, so nothing is refused; in this order each node's items are up to date
    // by the time the node is measured.
    const std::vector<MenuNode*> affected = with_containers();
    // An empty map makes measure read the stored sizes, which earlier rounds of this loop have
    // already refreshed.
    for (MenuNode* node : affected) node->extent_ = node->measure({});
    notify(affected);
    return item;
}

// This node's own id is not tested, only those of the items below it. An item is compared before
// its submenu is entered, so an outer match wins over one inside it.
std::shared_ptr<MenuItem> MenuNode::find(std::string_view id) const {
    // Depth first, without recursion. A submenu met again was searched all through the first
    // time, without a match, so it is not searched twice.
    std::unordered_set<const MenuNode*> seen;
    std::vector<std::pair<const MenuNode*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        const MenuNode* node = stack.back().first;
        const std::size_t next = stack.back().second;
        if (next == node->items_.size()) {
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        // The reference points into the node's item list, not the stack, so it stays valid when
        // the stack grows.
        const auto& item = node->items_[next];
        if (item->id() == id) return item;
        if (!item->items_.empty() && seen.insert(item.get()).second) stack.emplace_back(item.get(), 0);
    }
    return nullptr;
}

// The caller must keep the returned subscription, since dropping it unsubscribes the callback at
// once.
MenuSubscription MenuNode::observe(std::function<void()> callback) {
    const std::uint64_t id = observers_->next++;
    observers_->callbacks.emplace(id, std::move(callback));
    return MenuSubscription(observers_, id);
}

void MenuNode::changed() { notify(with_containers()); }

void MenuNode::notify(const std::vector<MenuNode*>& nodes) {
    // Each node hears once, however many ways it lists the node that changed. Copies: an
    // observer may subscribe or unsubscribe while the report goes round.
    for (MenuNode* node : nodes) {
        const auto observers = node->observers_;
        for (auto& [id, callback] : std::map(observers->callbacks)) callback();
    }
}

void MenuItem::set_text(std::string text) {
    // Setting the value an item already has returns early and reports nothing; the next two
    // setters do the same.
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void MenuItem::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed();
}

void MenuItem::set_checked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    changed();
}

// Does not compare with the old value, so observers hear of every call, even one that sets the
// same accelerator.
void MenuItem::set_accelerator(std::optional<Accelerator> accelerator) {
    accelerator_ = std::move(accelerator);
    changed();
}

// Reports on every call too. The item shares the image, and replacing it drops the hold on the old
// one; if that was the last hold, an image from ImageBudget gives its bytes back.
void MenuItem::set_icon(std::shared_ptr<const RgbaImage> icon) {
    icon_ = std::move(icon);
    changed();
}

}  // namespace dorvatak::resources
