#pragma once

#include <string>

#include "desktop/navigation.hpp"
#include "navigation/app_scope.hpp"
#include "offline/offline_retry.hpp"

namespace dorvatak::offline {

// The main window while the application cannot be reached: the embedded placeholder takes
// the engine's error page's place, and the shell tries the application again (`OfflineRetry`)
// until it answers. A failed load of another site is only reported, never retried: the engine
// shows its error page and the bar says the site could not be reached.
class OfflinePage {
public:
    // Whether a top-level load of `address` failing is the shell's to answer with the
    // placeholder: the application's own.
    static bool keeps_trying(const navigation::AppScope& scope, const std::string& address);

    // A top-level load of the application failed.
    desktop::LoadFailedVerdict load_failed(const desktop::LoadFailedFact& fact);
    // The main window committed a document at `address`.
    void committed(const std::string& address);
    std::string retry_due();
    std::string network_changed(bool available);

private:
    OfflineRetry retry_;
    bool showing_placeholder_ = false;
};

// Whether `address` is the shell's own embedded page.
bool is_local_page(const std::string& address);

}  // namespace dorvatak::offline
