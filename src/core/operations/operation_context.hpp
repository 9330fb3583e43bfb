#pragma once

#include <string>

#include "core/config/app_config.hpp"
#include "core/operations/page_listeners.hpp"
#include "core/resources/resource_table.hpp"
#include "core/window_state/save_throttle.hpp"
#include "core/window_state/window_state_service.hpp"
#include "platform/backend.hpp"

namespace dorvatak::operations {

// What the core lends its platform operations beyond the application handle that each call
// brings. It lives as long as the operation table that refers to it.
struct OperationContext {
    const config::AppConfig& config;
    platform::Backend& backend;
    // Where a page-built menu's activations go, as every menu activation of the application.
    platform::ShellEvents& events;
    window_state::WindowStateService& window_state;
    std::string state_file_path;
    // What the page in the main window created; emptied whenever its document changes.
    resources::ResourceTable& resources;
    // The page's window_state.save calls, at most one durable write a second.
    window_state::SaveThrottle& state_saves;
    // The events the document in the main window listens for; emptied with the resources.
    PageListeners& listeners;
};

}  // namespace dorvatak::operations
