/*
 * Sends a window back to the start address after a redirect out, at most once until a document
 * commits, and holds the notice until that commit shows or drops it.
 */
#include "navigation/redirect_return.hpp"

namespace dorvatak::navigation {

std::optional<std::string> RedirectReturn::redirected_out(const AppScope& scope, std::string_view address) {
    notice_ = opened_in_browser_notice(address);
    if (returning_) return std::nullopt;
    returning_ = true;
    return scope.start_address();
}

std::optional<ForeignOriginBar> RedirectReturn::committed(const AppScope& scope, std::string_view address,
                                                          bool certificate_trusted, std::string_view creator) {
    returning_ = false;
    auto bar = bar_for_document(scope, address, certificate_trusted, creator);
    // A site's own bar says more than the notice, and keeps the way back.
    if (bar || !notice_) {
        notice_.reset();
        return bar;
    }
    // Moving from an optional leaves it engaged, so without the reset the next commit could show
    // the emptied notice.
    auto notice = std::move(notice_);
    notice_.reset();
    return notice;
}

}  // namespace dorvatak::navigation
