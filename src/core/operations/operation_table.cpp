/*
 * Fills one table by calling the groups in turn; since adding a name again replaces its handler,
 * the later group would win if two used the same name.
 */
#include "core/operations/operation_table.hpp"

namespace dorvatak::operations {

OperationTable platform_operations(OperationContext& context) {
    OperationTable table;
    add_app_operations(table, context);
    add_event_operations(table, context);
    add_image_operations(table, context);
    add_menu_operations(table, context);
    add_notification_operations(table);
    add_path_operations(table, context);
    add_resources_operations(table, context);
    add_tray_operations(table, context);
    add_webview_operations(table, context);
    add_window_operations(table, context);
    add_window_state_operations(table, context);
    return table;
}

}  // namespace dorvatak::operations
