#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/invocation.hpp"
#include "core/operations/operation_context.hpp"
#include "platform/application.hpp"

namespace dorvatak::operations {

// The handler of one platform operation. It answers the invocation's responder exactly once
// (the type makes a second answer impossible; a handler that forgets still answers, with a
// rejection, when the responder goes out of scope).
using OperationHandler = std::function<void(Invocation& invocation, platform::Application& app)>;

// Platform operations by name, `group.operation`.
class OperationTable {
public:
    void add(std::string name, OperationHandler handler) { handlers_.insert_or_assign(std::move(name), std::move(handler)); }
    const OperationHandler* find(std::string_view name) const {
        const auto it = handlers_.find(name);
        return it == handlers_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return handlers_.size(); }

private:
    std::map<std::string, OperationHandler, std::less<>> handlers_;
};

// Every platform operation this shell implements. The handlers refer to `context`, which
// must outlive the table.
OperationTable platform_operations(OperationContext& context);

void add_event_operations(OperationTable& table, OperationContext& context);
void add_app_operations(OperationTable& table, OperationContext& context);
void add_image_operations(OperationTable& table, OperationContext& context);
void add_menu_operations(OperationTable& table, OperationContext& context);
void add_path_operations(OperationTable& table, OperationContext& context);
void add_resources_operations(OperationTable& table, OperationContext& context);
void add_webview_operations(OperationTable& table, OperationContext& context);
void add_window_operations(OperationTable& table, OperationContext& context);
void add_window_state_operations(OperationTable& table, OperationContext& context);
void add_notification_operations(OperationTable& table);
void add_tray_operations(OperationTable& table, OperationContext& context);

}  // namespace dorvatak::operations
