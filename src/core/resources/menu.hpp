#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/image.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// Menus that a page builds. The core keeps their structure and state; a desktop shows them
// (as a pop-up, a window's menu bar, a tray icon's menu) by reading this model and
// observing its changes, and reports activations back with the item that was chosen.

enum class MenuItemKind { normal, check, icon, submenu, predefined };

// Items whose action is the shell's own, whatever the page does with them.
enum class PredefinedItem {
    separator,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    minimize,
    maximize,
    hide,
    close_window,
    quit,
    about,
};

// By the names the page uses: "separator", "undo", "redo", "cut", "copy", "paste",
// "select_all", "minimize", "maximize", "hide", "close_window", "quit", "about".
std::optional<PredefinedItem> predefined_item_named(std::string_view name);
std::string_view predefined_item_name(PredefinedItem item);
// The text an item shows unless the page gives its own.
std::string predefined_item_text(PredefinedItem item, std::string_view product_name);

// "item", "check", "icon", "submenu", "predefined".
std::string_view menu_item_kind_name(MenuItemKind kind);

// A keyboard accelerator: the text the page wrote, and what it reads as. The key has the
// canonical name that shortcut::parse_shortcut gives it ("Q", "F5", "Enter").
struct Accelerator {
    std::string text;
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    std::string key;
};

class MenuItem;

// How much one menu may hold, so that everything that walks or shows it stays small whatever
// shape a page gives it. Entries are counted as a desktop shows them: a submenu listed in two
// places shows its entries twice, so they count twice. Levels are the nesting of submenus:
// a menu of plain items has one.
inline constexpr std::size_t max_menu_entries = 10000;
inline constexpr std::size_t max_menu_depth = 64;

// The list behind a subscription; shared so that a subscription can outlive its node.
struct MenuObservers {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::uint64_t next = 1;
};

// Hearing about a node's changes until this is dropped.
class MenuSubscription {
public:
    MenuSubscription() = default;
    MenuSubscription(std::weak_ptr<MenuObservers> observers, std::uint64_t id)
        : observers_(std::move(observers)), id_(id) {}
    MenuSubscription(MenuSubscription&& other) noexcept;
    MenuSubscription& operator=(MenuSubscription&& other) noexcept;
    MenuSubscription(const MenuSubscription&) = delete;
    MenuSubscription& operator=(const MenuSubscription&) = delete;
    ~MenuSubscription() { reset(); }
    void reset();

private:
    std::weak_ptr<MenuObservers> observers_;
    std::uint64_t id_ = 0;
};

// What menus and submenus share: an identifier, an ordered list of items, and observers
// that hear of every change in the tree below the node. An item may be listed in several
// menus at once, but only once in each, so the nodes form a graph without cycles. Every walk
// over it visits each node once, and each node keeps the size of what shows below it, so
// that no change costs more than the nodes and items it touches.
class MenuNode {
public:
    explicit MenuNode(std::string id) : id_(std::move(id)) {}
    virtual ~MenuNode();
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    const std::string& id() const { return id_; }
    // Only for an identifier given before anything has shown the node.
    void set_id(std::string id) { id_ = std::move(id); }

    // Menus and submenus hold items; other items do not.
    virtual bool holds_items() const = 0;

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    // Puts `item` at `index` (0 to the number of items). Fails when the index is out of
    // range, when the item is listed here already, when the item is a submenu that
    // contains this node, at any depth (a menu inside itself could never be shown), or when
    // this node or any menu that lists it would then hold more than max_menu_entries entries
    // or max_menu_depth levels. A failed insert changes nothing.
    Result<Unit> insert(std::shared_ptr<MenuItem> item, std::size_t index);
    // False when `item` is not listed here.
    bool remove(const MenuItem& item);
    // The item that was at `index`, or nullptr when there was none.
    std::shared_ptr<MenuItem> remove_at(std::size_t index);
    // The first item with this identifier, depth first through submenus.
    std::shared_ptr<MenuItem> find(std::string_view id) const;

    // The entries shown below this node, submenus' entries included, and its levels.
    std::size_t entries() const { return extent_.entries; }
    std::size_t depth() const { return extent_.depth; }

    // `changed` runs after every change of this node or of anything below it, and once more
    // while the node is destroyed (a shared pointer to it is then already expired).
    MenuSubscription observe(std::function<void()> changed);

protected:
    void changed();

private:
    struct Extent {
        std::size_t entries = 0;
        std::size_t depth = 0;
    };
    using Extents = std::unordered_map<const MenuNode*, Extent>;

    // This node and every node that lists it, at any depth, each once; a node comes after
    // every node of the list that it lists, so sizes can be worked out in this order.
    std::vector<MenuNode*> with_containers();
    // The extent from the items' own, or from `changed` where it has them.
    Extent measure(const Extents& changed) const;
    void notify(const std::vector<MenuNode*>& nodes);

    std::string id_;
    Extent extent_;
    std::vector<std::shared_ptr<MenuItem>> items_;
    std::vector<MenuNode*> containers_;  // every node that lists this one; they outlive the listing
    std::shared_ptr<MenuObservers> observers_ = std::make_shared<MenuObservers>();

    friend class MenuItem;
};

// A menu of its own: what pops up, or becomes a window's menu bar or a tray icon's menu.
class Menu final : public MenuNode {
public:
    using MenuNode::MenuNode;
    bool holds_items() const override { return true; }
};

// One entry of a menu. Which properties mean something depends on the kind: `checked` for
// check items, `icon` for icon items, the items for submenus, `predefined` for predefined
// items.
class MenuItem final : public MenuNode {
public:
    MenuItem(MenuItemKind kind, std::string id, std::string text)
        : MenuNode(std::move(id)), kind_(kind), text_(std::move(text)) {}

    bool holds_items() const override { return kind_ == MenuItemKind::submenu; }
    MenuItemKind kind() const { return kind_; }

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool checked() const { return checked_; }
    void set_checked(bool checked);
    const std::optional<Accelerator>& accelerator() const { return accelerator_; }
    void set_accelerator(std::optional<Accelerator> accelerator);
    const std::shared_ptr<const RgbaImage>& icon() const { return icon_; }
    void set_icon(std::shared_ptr<const RgbaImage> icon);
    std::optional<PredefinedItem> predefined() const { return predefined_; }
    void set_predefined(PredefinedItem item) { predefined_ = item; }

private:
    MenuItemKind kind_;
    std::string text_;
    bool enabled_ = true;
    bool checked_ = false;
    std::optional<Accelerator> accelerator_;
    std::shared_ptr<const RgbaImage> icon_;
    std::optional<PredefinedItem> predefined_;
};

}  // namespace dorvatak::resources
