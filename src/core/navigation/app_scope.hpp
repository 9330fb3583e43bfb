#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace dorvatak::navigation {

// Where the window belongs: the remote application's origin and the shell's own embedded
// page. Everything else is another site, whatever the page says about itself. Of the other
// sites, only the trusted ones the build names (the application's own sign-in, payment or
// help sites) are ever shown in the shell's windows: the engine this shell runs on may lack
// security fixes, so it renders content its builders vouch for and hands the rest of the
// web to the user's browser.
class AppScope {
public:
    AppScope(std::string_view app_origin, std::string_view local_origin,
             const std::vector<std::string>& trusted_origins = {});

    // True for an address on the application's origin or the local page origin.
    bool contains(std::string_view address) const;
    bool contains(const url::Url& address) const;
    // True only for the application's own origin (not the embedded page): the one place the
    // shell keeps trying to reach when a load fails.
    bool is_application(std::string_view address) const;
    // True for an address on one of the trusted foreign origins.
    bool is_trusted(const url::Url& address) const;
    bool is_trusted(std::string_view address) const;
    // True for what a window of the shell may show: in scope, or a trusted foreign origin.
    bool may_render(const url::Url& address) const { return contains(address) || is_trusted(address); }

    // "https://host:port" of the application, without a trailing slash.
    const std::string& application_origin() const { return app_origin_; }
    // The application's start address: its origin with the path "/".
    std::string start_address() const { return app_origin_ + "/"; }

private:
    std::string app_origin_;
    std::string local_origin_;
    std::vector<std::string> trusted_origins_;
};

// scheme://host[:port] of a parsed address (the port only when it is not the scheme's
// default); nothing for an address without a host.
std::optional<std::string> origin_of(const url::Url& address);
std::optional<std::string> origin_of(std::string_view address);

// The address whose origin a document has: a blob's is the address it was made under, any
// other its own; nothing for one that does not parse.
std::optional<url::Url> effective_address(std::string_view address);

}  // namespace dorvatak::navigation
