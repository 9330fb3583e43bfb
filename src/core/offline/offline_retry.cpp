/*
 * Keeps the address of the last failed load and a delay that doubles with further failures until a
 * remote page commits or the network returns.
 */
#include "offline/offline_retry.hpp"

#include <algorithm>

namespace dorvatak::offline {

OfflineRetry::Decision OfflineRetry::load_failed(std::string_view url, LoadFailure failure) {
    if (failure == LoadFailure::cancelled || failure == LoadFailure::other) return {};
    pending_url_ = std::string(url);
    const Delay delay = next_delay_;
    // Failures in a row wait 1, 2, 4, 8, 16 and then 30 seconds, the cap replacing 32.
    next_delay_ = std::min(next_delay_ * 2, max_delay);
    return {true, delay};
}

void OfflineRetry::remote_page_committed() {
    pending_url_.reset();
    next_delay_ = first_delay;
}

bool OfflineRetry::network_available() {
    next_delay_ = first_delay;
    return pending_url_.has_value();
}

}  // namespace dorvatak::offline
