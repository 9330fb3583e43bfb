#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::offline {

// Why a top-level load of a remote page failed, as far as the shell cares.
enum class LoadFailure {
    network,    // unreachable host, refused connection, DNS failure, timeout
    tls,        // the certificate was not acceptable
    cancelled,  // the load was stopped or replaced by another one: nothing is wrong
    other,      // e.g. the engine turned the response into a download
};

// Decides when the window shows the embedded placeholder and when it tries the remote page
// again. The placeholder has no script of its own, so retrying is the shell's job: after a
// failure on a growing back-off, and at once when the network comes back.
class OfflineRetry {
public:
    using Delay = std::chrono::milliseconds;

    struct Decision {
        bool show_placeholder = false;
        std::optional<Delay> retry_after;
    };

    // A top-level load of `url` failed.
    Decision load_failed(std::string_view url, LoadFailure failure);
    // A remote page committed: the shell is online again.
    void remote_page_committed();
    // The address to load again, if the last remote load failed and has not succeeded since.
    const std::optional<std::string>& pending_url() const { return pending_url_; }
    // The system reports connectivity; a pending retry should happen now, from a fresh start.
    bool network_available();

    static constexpr Delay first_delay{1000};
    static constexpr Delay max_delay{30000};

private:
    std::optional<std::string> pending_url_;
    Delay next_delay_ = first_delay;
};

}  // namespace dorvatak::offline
