#pragma once

#include "page_calls/call_registry.hpp"
#include "page_calls/operations/operation_context.hpp"

namespace dorvatak::operations {

// Every name the page can call: the shell's seven commands and every platform operation. The
// handlers refer to `context`, which must outlive the registry.
bridge::CallRegistry page_calls(OperationContext& context);

// Registers every platform operation this shell implements, group by group. The handlers refer
// to `context`, which must outlive the registry.
void add_platform_operations(bridge::CallRegistry& registry, OperationContext& context);

void add_event_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_app_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_autostart_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_image_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_menu_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_path_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_resources_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_webview_operations(bridge::CallRegistry& registry);
void add_window_operations(bridge::CallRegistry& registry);
void add_window_state_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_notification_operations(bridge::CallRegistry& registry, OperationContext& context);
void add_tray_operations(bridge::CallRegistry& registry, OperationContext& context);

}  // namespace dorvatak::operations
