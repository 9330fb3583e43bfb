/*
 * Filters the engine's context menu by action and judges from the link's scheme whether a browser
 * item belongs there, keeping no state between calls.
 */
#include "context_menu/page_context_menu.hpp"

#include "text/texts.hpp"
#include "url/url.hpp"

namespace dorvatak::context_menu {

bool keeps(Action action, const Target& target, const navigation::AppScope& scope) {
    switch (action) {
    // The empty check comes first, so the scope is asked only when there is a link.
    case Action::open_link_in_new_window: return !target.link.empty() && scope.contains(target.link);
    case Action::open_link:
    case Action::download_link:
    case Action::open_image_in_new_window:
    case Action::open_frame_in_new_window:
    case Action::open_media_in_new_window:
    case Action::go_back:
    case Action::go_forward:
    case Action::stop:
    case Action::reload: return false;
    case Action::copy_link:
    case Action::download_image:
    case Action::copy_image:
    case Action::copy_image_address:
    case Action::download_media:
    case Action::inspect_element:
    case Action::other: return true;
    }
    // Reached only by a value outside the enumerators; such an item stays.
    return true;
}

bool offers_open_in_browser(const Target& target) {
    const auto parsed = url::parse_url(target.link);
    if (!parsed) return false;
    // The scheme alone decides, so a mailto: link gets no item.
    const auto& scheme = parsed.value().scheme;
    return scheme == "https" || scheme == "http";
}

std::string_view open_in_browser_label() { return text::text(text::Key::context_open_link_in_browser); }

}  // namespace dorvatak::context_menu
