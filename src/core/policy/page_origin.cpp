/*
 * Judges page addresses for the access policy: classify_page goes by the scheme alone, while
 * judged_sender_address compares scheme, host and port with the committed address.
 */
#include "policy/page_origin.hpp"

#include <algorithm>
#include <utility>

namespace dorvatak::policy {

PageOrigin classify_page(std::string_view address) {
    auto parsed = url::parse_url(address);
    if (!parsed) return PageOrigin{PageOrigin::Kind::remote, std::nullopt};
    const bool own = std::find(own_schemes.begin(), own_schemes.end(), parsed.value().scheme) != own_schemes.end();
    return PageOrigin{own ? PageOrigin::Kind::local : PageOrigin::Kind::remote, std::move(parsed.value())};
}

std::string judged_sender_address(std::string_view sender_address, std::string_view committed_address) {
    const auto sender = url::parse_url(sender_address);
    const auto committed = url::parse_url(committed_address);
    if (!sender || !committed) return {};
    const url::Url& a = sender.value();
    const url::Url& b = committed.value();
    // Both hosts must be present, or two addresses without one, such as two "data:" URLs, could
    // pass for the same origin.
    const bool same_origin =
        a.host && b.host && a.scheme == b.scheme && a.hostname() == b.hostname() && a.port == b.port;
    return same_origin ? std::string(sender_address) : std::string();
}

}  // namespace dorvatak::policy
