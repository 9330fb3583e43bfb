/*
 * Sorts addresses into the application's own, the local ones and the trusted ones by comparing
 * origins as strings. The constructor brings the configured origins into the form origin_of
 * builds, and the checks compare for exact equality. Text that does not parse belongs to no group.
 * The checks do not unwrap blob addresses; effective_address does that as a separate step.
 */
#include "navigation/app_scope.hpp"

#include <algorithm>

namespace dorvatak::navigation {

namespace {

// The configured origins are canonicalised once, so that "HTTPS://App.Example:443" and the
// engine's "https://app.example" compare equal.
std::string canonical_origin(std::string_view origin) {
    auto parsed = url::parse_url(origin);
    // An origin that does not parse, or has no host, is kept as configured.
    if (!parsed) return std::string(origin);
    return origin_of(parsed.value()).value_or(std::string(origin));
}

}  // namespace

std::optional<std::string> origin_of(const url::Url& address) {
    if (!address.host) return std::nullopt;
    std::string origin = address.scheme + "://" + address.hostname();
    if (address.port) origin += ":" + std::to_string(*address.port);
    return origin;
}

std::optional<url::Url> effective_address(std::string_view address) {
    auto parsed = url::parse_url(address);
    if (!parsed) return std::nullopt;
    url::Url result = std::move(parsed).value();
    if (result.scheme == "blob" && result.has_opaque_path()) {
        auto inner = url::parse_url(std::get<std::string>(result.path));
        if (!inner) return std::nullopt;
        return std::move(inner).value();
    }
    return result;
}

std::optional<std::string> origin_of(std::string_view address) {
    auto parsed = url::parse_url(address);
    if (!parsed) return std::nullopt;
    return origin_of(parsed.value());
}

AppScope::AppScope(std::string_view app_origin, std::string_view local_origin,
                   const std::vector<std::string>& trusted_origins)
    : app_origin_(canonical_origin(app_origin)), local_origin_(canonical_origin(local_origin)) {
    for (const auto& origin : trusted_origins) trusted_origins_.push_back(canonical_origin(origin));
}

bool AppScope::contains(const url::Url& address) const {
    const auto origin = origin_of(address);
    return origin && (*origin == app_origin_ || *origin == local_origin_);
}

bool AppScope::contains(std::string_view address) const {
    auto parsed = url::parse_url(address);
    return parsed && contains(parsed.value());
}

// Narrower than contains: the local origin does not count.
bool AppScope::is_application(std::string_view address) const {
    const auto origin = origin_of(address);
    return origin && *origin == app_origin_;
}

bool AppScope::is_trusted(const url::Url& address) const {
    // Only over HTTPS: a trusted site's name on a plain connection is anyone's to answer for.
    if (address.scheme != "https") return false;
    // The whole origin has to match, so a subdomain or another port of a trusted site is not
    // trusted.
    const auto origin = origin_of(address);
    return origin && std::find(trusted_origins_.begin(), trusted_origins_.end(), *origin) != trusted_origins_.end();
}

bool AppScope::is_trusted(std::string_view address) const {
    auto parsed = url::parse_url(address);
    return parsed && is_trusted(parsed.value());
}

}  // namespace dorvatak::navigation
