/*
 * Tries the event first and returns once emit reports success, so a link is never both routed and
 * loaded.
 */
#include "navigation/deep_link_delivery.hpp"

#include "window/main_window.hpp"

namespace dorvatak::navigation {

void deliver_deep_link(desktop::Application& app, std::string_view address, bool page_listens) {
    if (page_listens && app.emit(window::main_label, open_url_event, Json{{"url", address}})) return;
    app.navigate(window::main_label, address);
}

}  // namespace dorvatak::navigation
