/*
 * Carries out the page's menu calls on a tree of nodes, in which a Menu or a submenu item holds
 * further items and the page knows a node by the handle describe() gives it. A handler turns its
 * arguments back into nodes and values first, then changes or shows the tree and resolves the
 * call. When take() comes back empty, it returns without answering again. Insertions the page asks
 * for go through insert_items(), which undoes its own work on a refusal. Menus put on screen carry
 * the callback from menu_activation().
 */
#include <vector>

#include "menus/page_menu.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/operations/image_codec_of.hpp"
#include "page_calls/operations/menu_activation.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/resource_arguments.hpp"
#include "shortcut/shortcut.hpp"
#include "text/texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;
using resources::Handle;
using resources::Menu;
using resources::MenuItem;
using resources::MenuItemKind;
using resources::MenuNode;
using resources::PredefinedItem;
using resources::ResourceKind;
using ItemPtr = std::shared_ptr<MenuItem>;
using NodePtr = std::shared_ptr<MenuNode>;

// Every handle this file hands out goes through here, so that the page always gets the same
// three facts about a menu or an item. It fails only when the page holds all the handles it
// may and this node has none yet.
Result<Json> describe(OperationContext& context, const NodePtr& node) {
    // A node that is not a MenuItem is taken to be a Menu, and the static cast below relies on
    // there being no third type. A submenu is a MenuItem, so it gets a menu_item handle and the
    // kind name of a submenu.
    auto item = std::dynamic_pointer_cast<MenuItem>(node);
    auto handle = item ? context.resources.add(ResourceKind::menu_item, item)
                       : context.resources.add(ResourceKind::menu, std::static_pointer_cast<Menu>(node));
    if (!handle) return Result<Json>::failure(handle.error());
    return Json{{"handle", handle.value()},
                {"id", node->id()},
                {"kind", item ? std::string(resources::menu_item_kind_name(item->kind())) : std::string("menu")}};
}

// `key` differs from "handle" only where that name is already taken by the container, as in
// remove().
Result<ItemPtr> item_argument(OperationContext& context, const Invocation& invocation,
                              std::string_view key = "handle") {
    return resources::resource_argument<MenuItem>(invocation.payload, invocation.command, key, context.resources,
                                                  ResourceKind::menu_item);
}

// A menu or a submenu: whatever holds items.
Result<NodePtr> container_argument(OperationContext& context, const Invocation& invocation) {
    constexpr std::string_view key = "handle";
    const auto& command = invocation.command;
    auto handle = resources::handle_argument(invocation.payload, command, key);
    if (!handle) return Result<NodePtr>::failure(handle.error());
    // Two resource kinds can hold items, so the kind is asked for before the typed lookup. It also
    // lets the refusal below say what the handle really stands for.
    auto kind = context.resources.kind(handle.value());
    if (kind && kind.value() == ResourceKind::menu) {
        auto menu = context.resources.get<Menu>(handle.value(), ResourceKind::menu);
        if (menu) return NodePtr(menu.value());
    }
    if (kind && kind.value() == ResourceKind::menu_item) {
        auto item = context.resources.get<MenuItem>(handle.value(), ResourceKind::menu_item);
        if (item && item.value()->holds_items()) return NodePtr(item.value());
    }
    // A handle whose kind cannot be told gets the table's own reason. Past this line the kind is
    // known: if handle 7 is a check item, the page reads that the resource with the handle 7 is a
    // menu item that holds no items, not a menu or submenu.
    if (!kind) return Result<NodePtr>::failure(dispatch::invalid_args_text(command, key, kind.error()));
    const std::string found = kind.value() == ResourceKind::menu_item ? "a menu item that holds no items"
                                                                      : std::string(resources::kind_name(kind.value()));
    return Result<NodePtr>::failure(dispatch::invalid_args_text(
        command, key,
        "the resource with the handle " + std::to_string(handle.value()) + " is " + found + ", not a menu or submenu"));
}

// "items": one item handle or an array of them.
Result<std::vector<ItemPtr>> items_argument(OperationContext& context, const Invocation& invocation) {
    constexpr std::string_view key = "items";
    const auto& command = invocation.command;
    auto member = dispatch::json_argument(invocation.payload, command, key);
    if (!member) return Result<std::vector<ItemPtr>>::failure(member.error());
    const Json& value = *member.value();
    // Only whole numbers count as handles, so 3.0 is refused although it equals one.
    if (!value.is_array() && !value.is_number_integer()) {
        return Result<std::vector<ItemPtr>>::failure(dispatch::invalid_args_text(
            command, key, dispatch::type_mismatch_reason(value, "a menu item handle or an array of them")));
    }
    // A lone handle is wrapped so that one loop serves both forms: 7 becomes [7]. An empty array
    // passes and gives an empty list, which later inserts nothing.
    const Json list = value.is_array() ? value : Json::array({value});
    std::vector<ItemPtr> items;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& element = list[i];
        // Checked here rather than left to the lookup below, because only this loop knows the
        // index to put in the message.
        if (!element.is_number_integer()) {
            return Result<std::vector<ItemPtr>>::failure(
                dispatch::invalid_args_text(command, key,
                                            "invalid type: " + dispatch::describe_value(element) + " at index " +
                                                std::to_string(i) + ", expected a menu item handle"));
        }
        // resource_argument() reads a handle out of a payload by its key, so each element is put
        // into a small object of its own. For [4, 9] the second round looks up {"items": 9}, and
        // an error still names `items`, the key the page used.
        Json single = Json::object();
        single[std::string(key)] = element;
        auto item = resources::resource_argument<MenuItem>(Payload(std::move(single)), command, key, context.resources,
                                                           ResourceKind::menu_item);
        // The first bad handle ends the whole argument. No menu has been touched yet, so there is
        // nothing to undo.
        if (!item) return Result<std::vector<ItemPtr>>::failure(item.error());
        items.push_back(std::move(item).value());
    }
    return items;
}

// Puts `items` into `node` from `position` on, in order, all or none.
Result<Unit> insert_items(const Invocation& invocation, MenuNode& node, const std::vector<ItemPtr>& items,
                          std::size_t position) {
    // Marks where this call began, so that a refusal takes out exactly what it put in. With three
    // items from position 2 and the third refused, `position` stands at 4: the loop removes index
    // 3, then index 2, and the items that were there before are back in their places.
    const std::size_t first = position;
    for (const auto& item : items) {
        if (auto inserted = node.insert(item, position); !inserted) {
            while (position > first) node.remove_at(--position);
            return Result<Unit>::failure(dispatch::invalid_args_text(invocation.command, "items", inserted.error()));
        }
        // Raised only after a successful insert, so the refused item itself is never among those
        // removed.
        ++position;
    }
    return Unit{};
}

// An empty optional inside a successful result means that the page gave no accelerator, which is
// different from one that cannot be parsed. The caller passes either the value or the emptiness on
// to the item.
Result<std::optional<resources::Accelerator>> accelerator_argument(const Invocation& invocation) {
    constexpr std::string_view key = "accelerator";
    auto text = dispatch::optional_bounded_string_argument(invocation.payload, invocation.command, key,
                                                           dispatch::max_shown_text_bytes);
    if (!text) return Result<std::optional<resources::Accelerator>>::failure(text.error());
    if (!text.value()) return std::optional<resources::Accelerator>();
    auto parsed = shortcut::parse_shortcut(*text.value());
    if (!parsed) {
        return Result<std::optional<resources::Accelerator>>::failure(
            dispatch::invalid_args_text(invocation.command, key, "invalid value: " + parsed.error()));
    }
    using shortcut::Modifier;
    const auto& modifiers = parsed.value().modifiers;
    // The page's own spelling is kept next to the parsed modifiers and key.
    return std::optional<resources::Accelerator>(
        resources::Accelerator{*text.value(), modifiers.has(Modifier::control), modifiers.has(Modifier::alt),
                               modifiers.has(Modifier::shift), modifiers.has(Modifier::super), parsed.value().key});
}

// Builds the list for an error message by counting from 0 to `about`. This needs `about` to stay
// the last enumerator and the values to have no gaps: one added after it would be missing from the
// message.
std::string predefined_names() {
    std::string names;
    for (int i = 0; i <= static_cast<int>(PredefinedItem::about); ++i) {
        if (!names.empty()) names += ", ";
        names.append(resources::predefined_item_name(static_cast<PredefinedItem>(i)));
    }
    return names;
}

// Compares with the same names describe() sends, so a kind read from a reply can be given back to
// `menu.new`. A plain menu is no item kind and is handled by create().
std::optional<MenuItemKind> item_kind_named(std::string_view name) {
    for (const auto kind : {MenuItemKind::normal, MenuItemKind::check, MenuItemKind::icon, MenuItemKind::submenu,
                            MenuItemKind::predefined}) {
        if (resources::menu_item_kind_name(kind) == name) return kind;
    }
    return std::nullopt;
}

// Reads all arguments before the node gets a handle, so a refusal on the way drops the unfinished
// node without leaving a resource behind. The handle comes from describe() at the very end.
void create(Invocation& invocation, Application& app, OperationContext& context) {
    const auto& command = invocation.command;
    const auto& payload = invocation.payload;
    const auto kind_text = take(invocation, dispatch::string_argument(payload, command, "kind"));
    if (!kind_text) return;
    const auto item_kind = item_kind_named(*kind_text);
    // Past this check an empty `item_kind` means a plain menu, and the rest of the function relies
    // on it.
    if (*kind_text != "menu" && !item_kind) {
        return reject(
            invocation, FailureCode::invalid_args,
            dispatch::invalid_args_text(command, "kind",
                                        "invalid value: " + dispatch::describe_value(Json(*kind_text)) +
                                            ", expected one of menu, item, check, icon, submenu, predefined"));
    }
    const auto id = take(
        invocation, dispatch::optional_bounded_string_argument(payload, command, "id", dispatch::max_identifier_bytes));
    if (!id) return;

    std::vector<ItemPtr> children;
    // `items` is looked at only for a menu or a submenu and is ignored for the other kinds.
    // Leaving the key out makes an empty menu, while a key that is present must hold a handle or
    // an array, so null is refused.
    const bool holds_items = !item_kind || *item_kind == MenuItemKind::submenu;
    if (holds_items) {
        if (const auto* object = std::get_if<Json>(&payload);
            object && object->is_object() && object->contains("items")) {
            auto items = take(invocation, items_argument(context, invocation));
            if (!items) return;
            children = std::move(*items);
        }
    }

    NodePtr node;
    if (!item_kind) {
        // An id that was left out is stored as empty for now and filled in once the handle is
        // known.
        node = std::make_shared<Menu>(id->value_or(""));
    } else {
        std::optional<PredefinedItem> predefined;
        std::string text;
        if (*item_kind == MenuItemKind::predefined) {
            const auto name = take(invocation, dispatch::string_argument(payload, command, "predefined"));
            if (!name) return;
            predefined = resources::predefined_item_named(*name);
            if (!predefined) {
                return reject(invocation, FailureCode::invalid_args,
                              dispatch::invalid_args_text(command, "predefined",
                                                          "invalid value: " + dispatch::describe_value(Json(*name)) +
                                                              ", expected one of " + predefined_names()));
            }
            // A predefined item may go without a text of its own and then gets the standard one,
            // which may depend on the product name. For the other kinds the text is required.
            const auto own = take(invocation, dispatch::optional_bounded_string_argument(
                                                  payload, command, "text", dispatch::max_shown_text_bytes));
            if (!own) return;
            text = own->value_or(resources::predefined_item_text(*predefined, context.config.package.product_name));
        } else {
            const auto own = take(invocation, dispatch::bounded_string_argument(payload, command, "text",
                                                                                dispatch::max_shown_text_bytes));
            if (!own) return;
            text = *own;
        }
        const auto enabled = take(invocation, dispatch::optional_boolean_argument(payload, command, "enabled"));
        if (!enabled) return;
        auto item = std::make_shared<MenuItem>(*item_kind, id->value_or(""), std::move(text));
        if (predefined) item->set_predefined(*predefined);
        // Items are enabled unless the page says otherwise, and check items below start unchecked.
        item->set_enabled(enabled->value_or(true));
        if (*item_kind == MenuItemKind::check) {
            const auto checked = take(invocation, dispatch::optional_boolean_argument(payload, command, "checked"));
            if (!checked) return;
            item->set_checked(checked->value_or(false));
        }
        if (*item_kind == MenuItemKind::icon) {
            // The codec may be nullptr here. Unlike the image calls, this one leaves it to
            // optional_image_argument() to give the page an answer for that.
            auto icon = take(invocation, resources::optional_image_argument(payload, command, "icon", context.resources,
                                                                            image_codec_of(app)));
            if (!icon) return;
            item->set_icon(std::move(*icon));
        }
        // A submenu and a predefined item take no accelerator when made: the key is not even read
        // for them, so a malformed one goes unreported.
        if (*item_kind == MenuItemKind::normal || *item_kind == MenuItemKind::check ||
            *item_kind == MenuItemKind::icon) {
            auto accelerator = take(invocation, accelerator_argument(invocation));
            if (!accelerator) return;
            item->set_accelerator(std::move(*accelerator));
        }
        node = item;
    }
    // For a kind that holds no items `children` is empty and this does nothing. For the others a
    // refusal leaves none of the children in the node, and the node itself is dropped.
    if (auto inserted = insert_items(invocation, *node, children, 0); !inserted) {
        return reject(invocation, FailureCode::invalid_args, inserted.error());
    }
    auto described = take(invocation, describe(context, node), FailureCode::failed);
    if (!described) return;
    Json reply = std::move(*described);
    // An item needs an identifier of its own for the menu handler and the page to tell it
    // apart; one the page left out is made from the handle, which is never reused.
    if (node->id().empty()) {
        // With handle 12 an item becomes "dt-item-12" and a menu "dt-menu-12". The reply was
        // written while the id was still empty, so its copy has to be replaced as well.
        node->set_id("dt-" + std::string(item_kind ? "item-" : "menu-") + reply["handle"].dump());
        reply["id"] = node->id();
    }
    resolve(invocation, std::move(reply));
}

// The menu every desktop application has, in the shell's language.
std::shared_ptr<Menu> default_menu(const config::AppConfig& config) {
    // Makes a new item on each call, because a node is needed for every place in the menu. The id
    // follows from the predefined name, so the close_window entries of two submenus are separate
    // items with the same id.
    const auto predefined = [&config](PredefinedItem kind) {
        auto item = std::make_shared<MenuItem>(MenuItemKind::predefined,
                                               "dt-" + std::string(resources::predefined_item_name(kind)),
                                               resources::predefined_item_text(kind, config.package.product_name));
        item->set_predefined(kind);
        return item;
    };
    // The node is new and empty and the index counts up from 0, so every insert lands at the
    // current end and the entries keep the order written below. The results are dropped on
    // purpose.
    const auto submenu = [](std::string id, std::string text, std::initializer_list<ItemPtr> items) {
        auto node = std::make_shared<MenuItem>(MenuItemKind::submenu, std::move(id), std::move(text));
        std::size_t index = 0;
        for (const auto& item : items) (void)node->insert(item, index++);
        return node;
    };
    // The ids are fixed and do not depend on the language, so the page can look for "dt-edit"
    // whatever text is shown.
    auto menu = std::make_shared<Menu>("dt-default-menu");
    const std::vector<ItemPtr> top{
        submenu("dt-file", std::string(text::text(text::Key::menu_file)),
                {predefined(PredefinedItem::close_window), predefined(PredefinedItem::quit)}),
        submenu(
            "dt-edit", std::string(text::text(text::Key::menu_edit)),
            {predefined(PredefinedItem::undo), predefined(PredefinedItem::redo), predefined(PredefinedItem::separator),
             predefined(PredefinedItem::cut), predefined(PredefinedItem::copy), predefined(PredefinedItem::paste),
             predefined(PredefinedItem::select_all)}),
        submenu("dt-window", std::string(text::text(text::Key::menu_window)),
                {predefined(PredefinedItem::minimize), predefined(PredefinedItem::maximize),
                 predefined(PredefinedItem::separator), predefined(PredefinedItem::close_window)}),
        submenu("dt-help", std::string(text::text(text::Key::menu_help)), {predefined(PredefinedItem::about)}),
    };
    // The top level is filled the same way, each submenu already complete with its items.
    std::size_t index = 0;
    for (const auto& item : top) (void)menu->insert(item, index++);
    return menu;
}

// Looks up the item, checks that it is of `kind`, and rejects otherwise.
std::optional<ItemPtr> item_of_kind(OperationContext& context, Invocation& invocation, MenuItemKind kind,
                                    std::string_view what) {
    auto item = take(invocation, item_argument(context, invocation));
    if (!item) return std::nullopt;
    // `what` finishes the sentence of the message and so brings its own article, as in "a check
    // item". An empty return means that the call has been answered already.
    if ((*item)->kind() != kind) {
        reject(invocation, FailureCode::invalid_args,
               dispatch::invalid_args_text(invocation.command, "handle", "the menu item is not " + std::string(what)));
        return std::nullopt;
    }
    return item;
}

// False means that the call has been rejected and the caller has only to return. It is asked after
// the arguments are checked, so a mistake in those is reported even on a desktop without menus.
bool menus_or_reject(Invocation& invocation, Application& app) {
    if (app.facts().menus) return true;
    reject(invocation, FailureCode::failed, "`" + invocation.command + "` is not available on this desktop");
    return false;
}

// Shows `node` as the bar of the window named by `label`.
void set_window_menu(OperationContext& context, Invocation& invocation, Application& app, const NodePtr& node,
                     std::string_view label) {
    // An unknown label is refused before the desktop's abilities are considered.
    // Json(label).dump() puts the label in quotes and escapes it for the message.
    desktop::Window* window = app.window(label);
    if (!window) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, "label",
                                                  "there is no window labelled " + Json(label).dump()));
    }
    if (!menus_or_reject(invocation, app)) return;
    // The node is passed as a shared pointer, not as a reference as in popup(): a menu bar stays
    // in use after this call has returned.
    menus::show_as_window_menu(app, window->label(), node, menu_activation(context, app));
    resolve(invocation, nullptr);
}

// Builds a new tree on every call. Only the menu itself gets a handle here; its submenus and items
// get theirs when the page asks for them through `menu.items` or `menu.get`.
void create_default(Invocation& invocation, Application&, OperationContext& context) {
    auto described = take(invocation, describe(context, default_menu(context.config)), FailureCode::failed);
    if (described) resolve(invocation, std::move(*described));
}

void append(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    auto items = take(invocation, items_argument(context, invocation));
    if (!items) return;
    // The size is taken before the first insert and serves as the starting position, so the items
    // follow the present last one in the order given.
    if (auto done = insert_items(invocation, *node, *items, node->items().size()); !done) {
        return reject(invocation, FailureCode::invalid_args, done.error());
    }
    resolve(invocation, nullptr);
}

// The items keep their order: putting [A, B] in front of C gives A, B, C, because insert_items()
// moves forward from 0 and does not insert each one at the front.
void prepend(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    auto items = take(invocation, items_argument(context, invocation));
    if (!items) return;
    if (auto done = insert_items(invocation, *node, *items, 0); !done)
        return reject(invocation, FailureCode::invalid_args, done.error());
    resolve(invocation, nullptr);
}

void insert(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    auto items = take(invocation, items_argument(context, invocation));
    if (!items) return;
    const auto position =
        take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "position"));
    if (!position) return;
    // A position equal to the size is allowed and appends: in a menu of 3 items 0 to 3 are valid
    // and 4 is refused. The sign is tested before the cast to unsigned, and the later cast to
    // size_t relies on both tests.
    if (*position < 0 || static_cast<std::uint64_t>(*position) > node->items().size()) {
        return reject(
            invocation, FailureCode::invalid_args,
            dispatch::invalid_args_text(invocation.command, "position",
                                        "the position " + std::to_string(*position) + " is outside a menu of " +
                                            std::to_string(node->items().size()) + " items"));
    }
    if (auto done = insert_items(invocation, *node, *items, static_cast<std::size_t>(*position)); !done) {
        return reject(invocation, FailureCode::invalid_args, done.error());
    }
    resolve(invocation, nullptr);
}

// The container comes from "handle" and the item from "item". The item is only taken out of this
// menu; nothing here releases its handle. An item that is not in the menu is an error, unlike an
// unused position in remove_at().
void remove(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    auto item = take(invocation, item_argument(context, invocation, "item"));
    if (!item) return;
    if (!node->remove(**item)) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, "item", "the item is not in this menu"));
    }
    resolve(invocation, nullptr);
}

void remove_at(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    const auto position =
        take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "position"));
    if (!position) return;
    // Here the size itself is already outside: in a menu of 3 items 0 to 2 name an item, while 3
    // and -1 answer null. Null tells the page that nothing was removed.
    if (*position < 0 || static_cast<std::uint64_t>(*position) >= node->items().size()) {
        return resolve(invocation, nullptr);
    }
    // Described first: a reply that cannot name the item must not come after it is gone.
    const auto index = static_cast<std::size_t>(*position);
    auto described = take(invocation, describe(context, node->items()[index]), FailureCode::failed);
    if (!described) return;
    node->remove_at(index);
    // The reply carries the removed item's handle, id and kind, so the page can go on using an
    // item it had no handle for until now.
    resolve(invocation, std::move(*described));
}

// Lists one level only. A submenu appears as a single entry, and the page asks again with that
// entry's handle for what is inside. If one item cannot be described, the call fails as a whole
// instead of sending a shorter list.
void list_items(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    Json items = Json::array();
    for (const auto& item : node->items()) {
        auto described = take(invocation, describe(context, item), FailureCode::failed);
        if (!described) return;
        items.push_back(std::move(*described));
    }
    resolve(invocation, std::move(items));
}

void get(Invocation& invocation, Application&, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    const auto id = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "id"));
    if (!id) return;
    auto found = node->find(*id);
    // An id that is not found answers null and is no error, so the page can use this call to test
    // whether an item exists.
    if (!found) return resolve(invocation, nullptr);
    auto described = take(invocation, describe(context, found), FailureCode::failed);
    if (described) resolve(invocation, std::move(*described));
}

// Checks all arguments, then the window, then whether the desktop has menus, and only then shows
// anything. The container's shared pointer keeps the node alive until this function returns.
void popup(Invocation& invocation, Application& app, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    const auto& command = invocation.command;
    const auto label = take(invocation, dispatch::optional_string_argument(invocation.payload, command, "label"));
    if (!label) return;
    const auto x = take(invocation, dispatch::optional_number_argument(invocation.payload, command, "x"));
    if (!x) return;
    const auto y = take(invocation, dispatch::optional_number_argument(invocation.payload, command, "y"));
    if (!y) return;
    // The coordinates come as a pair or not at all. A call with x = 10 and no y is told that `y`
    // is missing, and the other way round.
    if (x->has_value() != y->has_value()) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(command, x->has_value() ? "y" : "x",
                                                  dispatch::missing_key_reason(command, x->has_value() ? "y" : "x")));
    }
    // Without a label the menu belongs to the main window. The label is copied into a string
    // because the lookup and the message below both use it.
    const std::string window_label = label->value_or(std::string(window::main_label));
    desktop::Window* window = app.window(window_label);
    if (!window) {
        return reject(
            invocation, FailureCode::invalid_args,
            dispatch::invalid_args_text(command, "label", "there is no window labelled " + Json(window_label).dump()));
    }
    if (!menus_or_reject(invocation, app)) return;
    std::optional<desktop::MenuPosition> position;
    // The outer optional comes from take() and the inner one from the argument, hence the double
    // dereference. Testing x is enough, since the check above made sure that y is there too. With
    // no coordinates the position stays empty.
    if (x->has_value()) position = desktop::MenuPosition{**x, **y};
    if (auto shown = menus::popup_page_menu(app, *node, window->label(), position, menu_activation(context, app));
        !shown) {
        // The arguments have passed by now, so a menu that cannot be shown counts as `failed`, not
        // as `invalid_args`.
        return reject(invocation, FailureCode::failed, shown.error());
    }
    resolve(invocation, nullptr);
}

// The application's menu on this desktop is the menu bar of its window.
void set_as_app_menu(Invocation& invocation, Application& app, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    // The page gives no label for this call; the main window is always meant. set_window_menu()
    // sends the answer, so nothing may be resolved after it.
    set_window_menu(context, invocation, app, node, window::main_label);
}

void set_as_window_menu(Invocation& invocation, Application& app, OperationContext& context) {
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    const NodePtr& node = *container;
    // The label is required here, while popup() falls back to the main window without one.
    const auto label = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "label"));
    if (!label) return;
    set_window_menu(context, invocation, app, node, *label);
}

// The "Window" and "Help" menus that macOS fills in itself: nothing does that here.
// The "Window" and "Help" menus that macOS fills in itself: nothing does that here.
void macos_only(Invocation& invocation, Application&, OperationContext& context) {
    // The handle is still checked, so a page that passes a wrong one learns of it here too,
    // although the call changes nothing.
    const auto container = take(invocation, container_argument(context, invocation));
    if (!container) return;
    resolve(invocation, nullptr);
}

// Works for an item of any kind, a submenu included, but not for the handle of a plain menu, which
// item_argument() refuses.
void text(Invocation& invocation, Application&, OperationContext& context) {
    const auto found = take(invocation, item_argument(context, invocation));
    if (!found) return;
    MenuItem& item = **found;
    resolve(invocation, item.text());
}

void set_text(Invocation& invocation, Application&, OperationContext& context) {
    const auto found = take(invocation, item_argument(context, invocation));
    if (!found) return;
    MenuItem& item = **found;
    // Held to the same byte limit as the text in create(), so a text cannot grow past it by being
    // changed later.
    auto text = take(invocation, dispatch::bounded_string_argument(invocation.payload, invocation.command, "text",
                                                                   dispatch::max_shown_text_bytes));
    if (!text) return;
    item.set_text(std::move(*text));
    resolve(invocation, nullptr);
}

void is_enabled(Invocation& invocation, Application&, OperationContext& context) {
    const auto found = take(invocation, item_argument(context, invocation));
    if (!found) return;
    MenuItem& item = **found;
    resolve(invocation, item.enabled());
}

void set_enabled(Invocation& invocation, Application&, OperationContext& context) {
    const auto found = take(invocation, item_argument(context, invocation));
    if (!found) return;
    MenuItem& item = **found;
    // Required here, while create() takes a missing `enabled` as true: a call to change the state
    // has to say which state.
    const auto enabled =
        take(invocation, dispatch::boolean_argument(invocation.payload, invocation.command, "enabled"));
    if (!enabled) return;
    item.set_enabled(*enabled);
    resolve(invocation, nullptr);
}

// Leaving the accelerator out is valid and stores an empty one, so this is also how the page takes
// an accelerator away. One that cannot be parsed is refused before the item is touched.
void set_accelerator(Invocation& invocation, Application&, OperationContext& context) {
    const auto found = take(invocation, item_argument(context, invocation));
    if (!found) return;
    MenuItem& item = **found;
    auto accelerator = take(invocation, accelerator_argument(invocation));
    if (!accelerator) return;
    item.set_accelerator(std::move(*accelerator));
    resolve(invocation, nullptr);
}

// Reads the state that menu_item_chosen() flips when the user picks the item, so the answer
// includes the user's choices as well as what the page has set.
void is_checked(Invocation& invocation, Application&, OperationContext& context) {
    auto item = item_of_kind(context, invocation, MenuItemKind::check, "a check item");
    if (!item) return;
    resolve(invocation, (*item)->checked());
}

// Sets the given state outright where a choice by the user toggles it, and sends the page no event
// from here, since the page made the change itself.
void set_checked(Invocation& invocation, Application&, OperationContext& context) {
    auto item = item_of_kind(context, invocation, MenuItemKind::check, "a check item");
    if (!item) return;
    const auto checked =
        take(invocation, dispatch::boolean_argument(invocation.payload, invocation.command, "checked"));
    if (!checked) return;
    (*item)->set_checked(*checked);
    resolve(invocation, nullptr);
}

void set_icon(Invocation& invocation, Application& app, OperationContext& context) {
    auto item = item_of_kind(context, invocation, MenuItemKind::icon, "an icon item");
    if (!item) return;
    // As with the accelerator, the image is optional, and leaving it out hands the item an empty
    // icon. The argument is read completely before the item changes, so a refused image leaves the
    // old icon in place.
    auto icon = take(invocation, resources::optional_image_argument(invocation.payload, invocation.command, "icon",
                                                                    context.resources, image_codec_of(app)));
    if (!icon) return;
    (*item)->set_icon(std::move(*icon));
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> menu_calls[] = {
    {"menu.new", create},
    {"menu.create_default", create_default},
    {"menu.append", append},
    {"menu.prepend", prepend},
    {"menu.insert", insert},
    {"menu.remove", remove},
    {"menu.remove_at", remove_at},
    {"menu.items", list_items},
    {"menu.get", get},
    {"menu.popup", popup},
    {"menu.set_as_app_menu", set_as_app_menu},
    {"menu.set_as_window_menu", set_as_window_menu},
    {"menu.set_as_windows_menu", macos_only},
    {"menu.set_as_help_menu", macos_only},
    {"menu.text", text},
    {"menu.set_text", set_text},
    {"menu.is_enabled", is_enabled},
    {"menu.set_enabled", set_enabled},
    {"menu.set_accelerator", set_accelerator},
    {"menu.is_checked", is_checked},
    {"menu.set_checked", set_checked},
    {"menu.set_icon", set_icon},
};
// clang-format on

}  // namespace

// All menu handlers share this one context, so a handle returned by one call can be used in the
// others.
void add_menu_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(menu_calls, context);
}

}  // namespace dorvatak::operations
