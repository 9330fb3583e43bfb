/*
 * Turns the choice of a menu item into its effects. The callback from menu_activation() passes the
 * item to menu_item_chosen(), which updates a check mark, tells the page, lets perform() do a
 * predefined item's job and finally informs the application's own menu handler. Everything acts on
 * the main window, wherever the menu was shown.
 */
#include "page_calls/operations/menu_activation.hpp"

#include "window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using resources::PredefinedItem;

void perform(OperationContext& context, desktop::Application& app, PredefinedItem item) {
    desktop::Window* window = app.window(window::main_label);
    // Window details are asked for only where the desktop says it has them. Without them the edit
    // commands and minimize quietly do nothing.
    desktop::WindowDetails* details = app.facts().window_details ? app.window_details(window::main_label) : nullptr;
    const auto edit = [details](desktop::EditCommand command) {
        if (details) details->edit(command);
    };
    switch (item) {
    case PredefinedItem::separator: return;
    case PredefinedItem::undo: return edit(desktop::EditCommand::undo);
    case PredefinedItem::redo: return edit(desktop::EditCommand::redo);
    case PredefinedItem::cut: return edit(desktop::EditCommand::cut);
    case PredefinedItem::copy: return edit(desktop::EditCommand::copy);
    case PredefinedItem::paste: return edit(desktop::EditCommand::paste);
    case PredefinedItem::select_all: return edit(desktop::EditCommand::select_all);
    case PredefinedItem::minimize:
        if (details) details->minimize();
        return;
    case PredefinedItem::maximize:
        // One item serves both directions: choosing it on a maximized window restores the window.
        if (window) window->set_maximized(!window->is_maximized());
        return;
    case PredefinedItem::hide:
        if (window) window->hide();
        return;
    case PredefinedItem::close_window:
        // A close chosen from a menu is the same request as the window manager's close
        // button, and the shell answers it the same way.
        if (window) context.close_handling.close_requested(app, *window);
        return;
    case PredefinedItem::quit: app.request_exit(0); return;
    case PredefinedItem::about:
        if (app.facts().menus) {
            const auto& package = context.config.package;
            app.menu_presenter().show_about(package.product_name, package.version, package.description);
        }
        return;
    }
}

}  // namespace

// The check mark is flipped before the payload is filled, so an unchecked item reports `checked`
// as true. The page is told before the predefined action runs, so its event goes out ahead of a
// close or quit.
void menu_item_chosen(OperationContext& context, desktop::Application& app, resources::MenuItem& item) {
    Json payload{{"id", item.id()}};
    if (item.kind() == resources::MenuItemKind::check) {
        item.set_checked(!item.checked());
        payload["checked"] = item.checked();
    }
    app.emit(window::main_label, menu_item_event, payload);
    if (const auto predefined = item.predefined()) perform(context, app, *predefined);
    context.events.menu_item_activated(app, item.id());
}

desktop::MenuPresenter::Activated menu_activation(OperationContext& context, desktop::Application& app) {
    // Both references are captured, not copied, so the context and the application must outlive
    // every menu that holds this callback. An empty item pointer is ignored.
    return [&context, &app](const std::shared_ptr<resources::MenuItem>& item) {
        if (item) menu_item_chosen(context, app, *item);
    };
}

}  // namespace dorvatak::operations
