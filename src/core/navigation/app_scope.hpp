#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.hpp"

namespace dorvatak::navigation {

// Where the window belongs: the remote application's origin and the shell's own embedded
// page. Everything else is another site, whatever the page says about itself.
class AppScope {
public:
    AppScope(std::string_view app_origin, std::string_view local_origin);

    // True for an address on the application's origin or the local page origin.
    bool contains(std::string_view address) const;
    bool contains(const url::Url& address) const;
    // True only for the application's own origin (not the embedded page): the one place the
    // shell keeps trying to reach when a load fails.
    bool is_application(std::string_view address) const;

    // "https://host:port" of the application, without a trailing slash.
    const std::string& application_origin() const { return app_origin_; }
    // The application's start address: its origin with the path "/".
    std::string start_address() const { return app_origin_ + "/"; }

private:
    std::string app_origin_;
    std::string local_origin_;
};

// scheme://host[:port] of a parsed address (the port only when it is not the scheme's
// default); nothing for an address without a host.
std::optional<std::string> origin_of(const url::Url& address);
std::optional<std::string> origin_of(std::string_view address);

}  // namespace dorvatak::navigation
