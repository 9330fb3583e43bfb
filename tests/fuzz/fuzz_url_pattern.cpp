// URL patterns: building one from any constructor string, and matching any address against
// it. The remote grants of the access policy are URL patterns, so the matcher decides which
// pages get the bridge.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "policy/admission.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

using namespace dorvatak;

namespace {

// The grant pattern that the shell builds for an application origin must admit every page
// of that origin, whatever its path, query, fragment or credentials.
void check_origin_grant(const url::Url& page) {
    if (!page.is_special() || !page.host || page.host->kind == url::Host::Kind::empty || page.scheme == "file") {
        return;
    }
    std::string origin = page.scheme + "://" + page.hostname();
    if (page.port) origin += ":" + page.port_text();
    const auto text = policy::origin_pattern_text(origin);
    fuzz::expect(text.ok(), "no pattern text for an origin", origin);
    const auto grant = url::parse_remote_grant_pattern(text.value());
    fuzz::expect(grant.ok(), "the origin's grant pattern does not build", text.value());
    fuzz::expect(grant.value().matches(page), "the origin's grant refuses a page of the origin",
                 text.value() + " vs " + page.href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string pattern_text = input.ConsumeRandomLengthString(256);
    const std::string address = input.ConsumeRemainingBytesAsString();

    const auto page = url::parse_url(address);
    if (page) check_origin_grant(page.value());

    for (const bool grant_rule : {false, true}) {
        const auto pattern =
            grant_rule ? url::parse_remote_grant_pattern(pattern_text) : url::UrlPattern::parse(pattern_text);
        if (!pattern) continue;
        if (page) (void)pattern.value().matches(page.value());
        // An empty search or hash becomes "*" under the grant rule, so the grant never
        // matches less than the standard pattern of the same text.
        if (grant_rule && page) {
            const auto standard = url::UrlPattern::parse(pattern_text);
            if (standard && standard.value().matches(page.value())) {
                fuzz::expect(pattern.value().matches(page.value()), "grant rule narrows the pattern",
                             pattern_text + " vs " + page.value().href());
            }
        }
    }
    return 0;
}
