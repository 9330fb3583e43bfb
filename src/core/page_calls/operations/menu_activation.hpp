#pragma once

#include <memory>
#include <string_view>

#include "desktop/application.hpp"
#include "desktop/menus.hpp"
#include "page_calls/operations/operation_context.hpp"
#include "resources/menu.hpp"

namespace dorvatak::operations {

// The event that tells the page one of its menu items was chosen; the payload is
// {"id": <item id>} and, for a check item, "checked" with its new state.
inline constexpr std::string_view menu_item_event = "dt-menu-item";

// What choosing an item of a page-built menu does, wherever the menu was shown (a pop-up, a
// menu bar, a tray icon): a check item toggles, the page hears of it, a predefined item does
// its own job, and the application-wide menu handler sees the identifier as it sees every
// menu activation.
void menu_item_chosen(OperationContext& context, desktop::Application& app, resources::MenuItem& item);

// menu_item_chosen as the callback a presenter takes.
desktop::MenuPresenter::Activated menu_activation(OperationContext& context, desktop::Application& app);

}  // namespace dorvatak::operations
