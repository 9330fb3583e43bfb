#include "core/resources/menu.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace dorvatak::resources {

namespace {

struct PredefinedName {
    PredefinedItem item;
    std::string_view name;
    std::string_view text;
};

constexpr std::array<PredefinedName, 13> predefined_names{{
    {PredefinedItem::separator, "separator", ""},
    {PredefinedItem::undo, "undo", "Geri Al"},
    {PredefinedItem::redo, "redo", "Yinele"},
    {PredefinedItem::cut, "cut", "Kes"},
    {PredefinedItem::copy, "copy", "Kopyala"},
    {PredefinedItem::paste, "paste", "Yapıştır"},
    {PredefinedItem::select_all, "select_all", "Tümünü Seç"},
    {PredefinedItem::minimize, "minimize", "Simge Durumuna Küçült"},
    {PredefinedItem::maximize, "maximize", "Büyüt"},
    {PredefinedItem::hide, "hide", "Gizle"},
    {PredefinedItem::close_window, "close_window", "Pencereyi Kapat"},
    {PredefinedItem::quit, "quit", "Çıkış"},
    {PredefinedItem::about, "about", "Hakkında"},
}};

}  // namespace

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
    if (item == PredefinedItem::about) return std::string(product_name) + " Hakkında";
    for (const auto& entry : predefined_names) {
        if (entry.item == item) return std::string(entry.text);
    }
    return "";
}

std::string_view menu_item_kind_name(MenuItemKind kind) {
    switch (kind) {
        case MenuItemKind::normal:
            return "item";
        case MenuItemKind::check:
            return "check";
        case MenuItemKind::icon:
            return "icon";
        case MenuItemKind::submenu:
            return "submenu";
        case MenuItemKind::predefined:
            return "predefined";
    }
    return "item";
}

MenuSubscription::MenuSubscription(MenuSubscription&& other) noexcept
    : observers_(std::move(other.observers_)), id_(std::exchange(other.id_, 0)) {}

MenuSubscription& MenuSubscription::operator=(MenuSubscription&& other) noexcept {
    if (this != &other) {
        reset();
        observers_ = std::move(other.observers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void MenuSubscription::reset() {
    if (auto observers = observers_.lock()) observers->callbacks.erase(id_);
    observers_.reset();
    id_ = 0;
}

MenuNode::~MenuNode() {
    for (const auto& item : items_) {
        auto& containers = item->containers_;
        if (const auto it = std::find(containers.begin(), containers.end(), this); it != containers.end()) {
            containers.erase(it);
        }
    }
    // Whoever shows this node learns that it is gone; the observers no longer reach it.
    auto observers = std::move(observers_);
    for (auto& [id, callback] : std::map(observers->callbacks)) callback();
}

bool MenuNode::contains(const MenuNode& node) const {
    return std::any_of(items_.begin(), items_.end(), [&](const std::shared_ptr<MenuItem>& item) {
        return item.get() == &node || item->contains(node);
    });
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
    if (item.get() == this || item->contains(*this)) {
        return Result<Unit>::failure("a submenu cannot be put inside itself");
    }
    item->containers_.push_back(this);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    changed();
    return Unit{};
}

bool MenuNode::remove(const MenuItem& item) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const std::shared_ptr<MenuItem>& listed) { return listed.get() == &item; });
    if (it == items_.end()) return false;
    remove_at(static_cast<std::size_t>(it - items_.begin()));
    return true;
}

std::shared_ptr<MenuItem> MenuNode::remove_at(std::size_t index) {
    if (index >= items_.size()) return nullptr;
    auto item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    auto& containers = item->containers_;
    if (const auto it = std::find(containers.begin(), containers.end(), this); it != containers.end()) {
        containers.erase(it);
    }
    changed();
    return item;
}

std::shared_ptr<MenuItem> MenuNode::find(std::string_view id) const {
    for (const auto& item : items_) {
        if (item->id() == id) return item;
        if (auto found = item->find(id)) return found;
    }
    return nullptr;
}

MenuSubscription MenuNode::observe(std::function<void()> callback) {
    const std::uint64_t id = observers_->next++;
    observers_->callbacks.emplace(id, std::move(callback));
    return MenuSubscription(observers_, id);
}

void MenuNode::changed() {
    // Copies: an observer may subscribe or unsubscribe, and a container may change, while
    // the report goes round.
    for (auto& [id, callback] : std::map(observers_->callbacks)) callback();
    for (MenuNode* container : std::vector(containers_)) container->changed();
}

void MenuItem::set_text(std::string text) {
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

void MenuItem::set_accelerator(std::optional<Accelerator> accelerator) {
    accelerator_ = std::move(accelerator);
    changed();
}

void MenuItem::set_icon(std::shared_ptr<const RgbaImage> icon) {
    icon_ = std::move(icon);
    changed();
}

}  // namespace dorvatak::resources
