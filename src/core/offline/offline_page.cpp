/*
 * Answers the main window's load events while the application is unreachable, passing failures and
 * commits to the retry state and reading back the address to load again, empty when there is none.
 */
#include "offline/offline_page.hpp"

#include "config/app_config.hpp"

namespace dorvatak::offline {

bool is_local_page(const std::string& address) { return address.starts_with(std::string(config::local_scheme) + ":"); }

bool OfflinePage::keeps_trying(const navigation::AppScope& scope, const std::string& address) {
    return !is_local_page(address) && scope.is_application(address);
}

desktop::LoadFailedVerdict OfflinePage::load_failed(const desktop::LoadFailedFact& fact) {
    const auto decision = retry_.load_failed(fact.address, fact.failure);
    desktop::LoadFailedVerdict verdict;
    verdict.replaces_error_page = true;
    // A failed load leaves the last committed page on screen; while that is the placeholder
    // already, there is nothing to replace.
    if (decision.show_placeholder && !showing_placeholder_) verdict.load = std::string(config::local_origin) + "/";
    verdict.retry_after = decision.retry_after;
    return verdict;
}

void OfflinePage::committed(const std::string& address) {
    showing_placeholder_ = is_local_page(address);
    // The placeholder's own commit must not count as a success, or the pending address would be
    // lost and the back-off reset.
    if (!showing_placeholder_) retry_.remote_page_committed();
}

std::string OfflinePage::retry_due() { return retry_.pending_url().value_or(""); }

std::string OfflinePage::network_changed(bool available) {
    // Asking the retry state also resets its back-off, so it is not asked when the network went
    // away.
    if (!available || !retry_.network_available()) return {};
    return retry_due();
}

}  // namespace dorvatak::offline
