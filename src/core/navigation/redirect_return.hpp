#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "navigation/app_scope.hpp"
#include "navigation/foreign_origin_bar.hpp"

namespace dorvatak::navigation {

// What a window of the application does after the server redirected one of its loads to a
// site the shell does not show, which the browser has opened instead: the load is gone, so
// the window goes back to the application's start address, and once that has committed the
// bar says where the site went. If the way back is itself redirected out (the start address
// sends every visitor to that site), the window stays where it is: going back again would
// hand the browser the same site over and over.
class RedirectReturn {
public:
    // The redirect of a load to `address` went to the browser. Returns the address the
    // window loads now, or nothing when it stays.
    std::optional<std::string> redirected_out(const AppScope& scope, std::string_view address);
    // A top document committed at `address`; the bar it gets: the notice once after a way
    // back, otherwise the site's bar (`bar_for_document`).
    std::optional<ForeignOriginBar> committed(const AppScope& scope, std::string_view address, bool certificate_trusted,
                                              std::string_view creator = {});
    // The notice to show now, while the window has no new document to show it over.
    const std::optional<ForeignOriginBar>& notice() const { return notice_; }

private:
    std::optional<ForeignOriginBar> notice_;
    bool returning_ = false;
};

}  // namespace dorvatak::navigation
