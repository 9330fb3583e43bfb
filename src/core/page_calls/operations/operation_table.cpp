/*
 * Assembles the registry of calls open to the page: its own commands go in first, then the
 * platform operations group by group. A new group takes effect only once add_platform_operations
 * calls its add function.
 */
#include "page_calls/operations/operation_table.hpp"

#include "page_calls/commands/page_commands.hpp"

namespace dorvatak::operations {

bridge::CallRegistry page_calls(OperationContext& context) {
    bridge::CallRegistry registry;
    dispatch::add_page_commands(registry);
    add_platform_operations(registry, context);
    return registry;
}

void add_platform_operations(bridge::CallRegistry& registry, OperationContext& context) {
    add_app_operations(registry, context);
    add_autostart_operations(registry, context);
    add_event_operations(registry, context);
    add_image_operations(registry, context);
    add_menu_operations(registry, context);
    add_notification_operations(registry, context);
    add_path_operations(registry, context);
    add_resources_operations(registry, context);
    add_tray_operations(registry, context);
    // This group and the window group are registered without the context, so their handlers get
    // none from here.
    add_webview_operations(registry);
    add_window_operations(registry);
    add_window_state_operations(registry, context);
}

}  // namespace dorvatak::operations
