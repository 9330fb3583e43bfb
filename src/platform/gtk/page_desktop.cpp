/*
 * Encodes the desktop's record and its origins once for web processes still to start and once for
 * those already running.
 */
#include "platform/gtk/page_desktop.hpp"

#include <string>

#include "platform/gtk/bridge_messages.hpp"

namespace dorvatak::gtk {

void PageDesktopPublisher::publish(const desktop::PageDesktop& desktop) {
    // The dump is compact, and invalid UTF-8 in the record becomes the replacement character; the
    // default handler would throw instead.
    const bridge::Desktop message{desktop.record.dump(-1, ' ', false, Json::error_handler_t::replace), desktop.origins};
    // Both take the floating parameters over.
    webkit_web_context_set_web_extensions_initialization_user_data(context_, bridge::encode_desktop(message));
    // Encoded a second time because the call above has already taken its own variant over.
    webkit_web_context_send_message_to_all_extensions(
        context_, webkit_user_message_new(bridge::desktop_message, bridge::encode_desktop(message)));
}

}  // namespace dorvatak::gtk
