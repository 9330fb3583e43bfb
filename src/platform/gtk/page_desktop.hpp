#pragma once

#include <webkit2/webkit2.h>

#include "desktop/page_desktop.hpp"

namespace dorvatak::gtk {

// Carries the record of the desktop to the web processes of `context`: those running get it
// as a message to their extension, and each one started later as its extension's
// initialization data, so that no document is made before its process knows the record.
class PageDesktopPublisher {
public:
    explicit PageDesktopPublisher(WebKitWebContext* context) : context_(context) {}

    void publish(const desktop::PageDesktop& desktop);

private:
    // Not a reference: the web engine owns the context and outlives the publisher, which
    // its session declares after it.
    WebKitWebContext* context_;
};

}  // namespace dorvatak::gtk
