#pragma once

#include <string_view>

#include "desktop/application.hpp"

namespace dorvatak::navigation {

// The event a single-page application hears when a deep link arrives from a second launch,
// with {url}: it can route there without a reload.
inline constexpr std::string_view open_url_event = "dt-open-url";

// Takes the main window to `address`: through the page when its document listens for
// `open_url_event`, by loading the address otherwise (and when the event cannot be
// delivered).
void deliver_deep_link(desktop::Application& app, std::string_view address, bool page_listens);

}  // namespace dorvatak::navigation
