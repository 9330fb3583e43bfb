#pragma once

#include <string>

#include "config/app_config.hpp"
#include "desktop/backend.hpp"
#include "notifications/notification_center.hpp"
#include "page_calls/operations/page_listeners.hpp"
#include "resources/resource_table.hpp"
#include "window/close_handling.hpp"
#include "window_state/save_throttle.hpp"
#include "window_state/window_state_service.hpp"

namespace dorvatak::operations {

// What the core lends its platform operations beyond the application handle that each call
// brings. It lives as long as the operation table that refers to it.
struct OperationContext {
    const config::AppConfig& config;
    desktop::Backend& backend;
    // Where a page-built menu's activations go, as every menu activation of the application.
    desktop::ShellEvents& events;
    window_state::WindowStateService& window_state;
    std::string state_file_path;
    // What the page in the main window created; emptied whenever its document changes.
    resources::ResourceTable& resources;
    // The page's window_state.save calls, at most one durable write a second.
    window_state::SaveThrottle& state_saves;
    // The events the document in the main window listens for; emptied with the resources.
    PageListeners& listeners;
    // What a close chosen from a page's menu does: the same as the window manager's close.
    window::CloseHandling& close_handling;
    // The ids, action types and buttons of the notifications the shell shows.
    notifications::NotificationCenter& notifications;
};

}  // namespace dorvatak::operations
