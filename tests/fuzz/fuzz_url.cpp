// The URL parser, on any bytes: every page address the access policy judges goes through it.
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "policy/page_origin.hpp"
#include "text/utf8.hpp"
#include "url/url.hpp"

using namespace dorvatak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    const auto parsed = url::parse_url(input);

    // The page classification must agree with the parser: an address that does not parse,
    // or parses to another scheme, is never local.
    const auto page = policy::classify_page(input);
    if (!parsed) {
        fuzz::expect(page.kind == policy::PageOrigin::Kind::remote && !page.address, "unparsable address not remote");
        return 0;
    }
    const url::Url& address = parsed.value();
    const bool own = address.scheme == "dorvatak";
    fuzz::expect((page.kind == policy::PageOrigin::Kind::local) == own, "classification disagrees with the scheme");

    // A URL record serializes to ASCII, and its serialization is canonical: parsed again, it
    // yields the same record text. The gate compares these texts, so a second parse that
    // read the address differently would be a way around a pattern.
    const std::string href = address.href();
    for (const char c : href) {
        fuzz::expect(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f,
                     "href not printable ASCII", href);
    }
    const auto again = url::parse_url(href);
    fuzz::expect(again.ok(), "href does not parse", href);
    fuzz::expect(again.value().href() == href, "href not canonical", href + " -> " + again.value().href());
    fuzz::expect(again.value().scheme == address.scheme && again.value().hostname() == address.hostname() &&
                     again.value().port_text() == address.port_text() &&
                     again.value().pathname() == address.pathname() && again.value().query == address.query &&
                     again.value().fragment == address.fragment,
                 "components change on a second parse", href);
    if (address.port) {
        fuzz::expect(address.port != url::default_port(address.scheme), "default port kept", href);
    }
    return 0;
}
