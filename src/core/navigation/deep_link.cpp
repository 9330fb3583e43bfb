/*
 * Turns command-line arguments into addresses on the application's origin. Each argument passes
 * checks on its raw text, then on its parsed form, and the first failed check decides the reason
 * given. An accepted one is rebuilt from the scope's origin plus the argument's path, query and
 * fragment, so its own host never reaches the result. The launch reader runs every argument
 * through this and keeps the first success.
 */
#include "navigation/deep_link.hpp"

#include <algorithm>
#include <cctype>

#include "config/app_config.hpp"
#include "text/texts.hpp"

namespace dorvatak::navigation {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool well_formed_percent_encoding(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // Both digits must exist before they are read: in "a%4" the sign is at 1, and 1 + 2 equals
        // the size 3, so the text is refused without reading past its end.
        if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
        i += 2;
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The URL parser resolves "." and ".." segments away, so they are looked for in the
// argument as it was written: a link that climbs is a mistake or an attack either way.
bool has_dot_segment(std::string_view argument) {
    // The search starts after the authority and stops at the query or fragment, so "?next=../x"
    // passes. Backslashes separate segments too, because URL parsers read them as slashes in https
    // addresses.
    const std::size_t authority = argument.find("//");
    if (authority == std::string_view::npos) return false;
    std::string_view rest = argument.substr(authority + 2);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::size_t start = rest.find_first_of("/\\");
    while (start != std::string_view::npos) {
        const std::size_t end = rest.find_first_of("/\\", start + 1);
        // Lower case lets one comparison cover "%2E" and "%2e". For the path "/a/%2E%2e/b" the
        // segments are "a" and then "%2e%2e", which ends the search with true.
        const std::string segment =
            lower(rest.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        if (segment == "." || segment == ".." || segment == "%2e" || segment == ".%2e" || segment == "%2e." ||
            segment == "%2e%2e") {
            return true;
        }
        start = end;
    }
    return false;
}

Result<std::string> refused(text::Key reason, std::initializer_list<std::string_view> parts = {}) {
    return Result<std::string>::failure(text::filled(reason, parts));
}

}  // namespace

// The length limit comes first, so no later step scans or parses an oversized argument. The dot
// segment check needs the raw argument, as the parsed path no longer shows them.
Result<std::string> deep_link_address(const AppScope& scope, std::string_view argument) {
    if (argument.size() > max_deep_link_bytes) return refused(text::Key::link_too_long);
    if (!well_formed_percent_encoding(argument)) return refused(text::Key::link_bad_percent_encoding);
    auto parsed = url::parse_url(argument);
    if (!parsed) return refused(text::Key::link_not_an_address);
    const url::Url& address = parsed.value();
    if (address.scheme == config::local_scheme) {
        if (address.includes_credentials()) return refused(text::Key::link_has_credentials);
        if (address.port) return refused(text::Key::link_has_port);
        if (address.hostname() != deep_link_host) {
            const std::string start = std::string(config::local_scheme) + "://" + std::string(deep_link_host) + "/";
            return refused(text::Key::link_wrong_start, {start});
        }
    } else if (address.scheme == "https") {
        if (address.includes_credentials()) return refused(text::Key::link_has_credentials);
        // Plain http never gets this far: it falls to the last branch and is refused, even for the
        // application's own host.
        if (!scope.is_application(argument)) return refused(text::Key::link_not_application_site);
    } else {
        return refused(text::Key::link_not_application_link);
    }
    if (address.has_opaque_path()) return refused(text::Key::link_has_no_path);
    if (has_dot_segment(argument)) return refused(text::Key::link_has_dot_segment);

    std::string path = address.pathname();
    if (path.empty()) path = "/";
    std::string target = scope.application_origin() + path;
    if (address.query) target += "?" + *address.query;
    if (address.fragment) target += "#" + *address.fragment;
    return target;
}

LaunchRequest read_launch_arguments(const AppScope& scope, const std::vector<std::string>& arguments) {
    LaunchRequest request;
    // The lines name an argument by its place, never by its text: a link can carry a
    // sign-in token or other private data, which has no business in a log.
    const auto ignored = [&](std::size_t index, const std::string& reason) {
        request.ignored.push_back(text::filled(text::Key::link_argument_ignored, {std::to_string(index + 1), reason}));
    };
    // A refused argument does not stop the loop, so a valid link after it still opens. Places are
    // counted from 1, and a second valid link is reported even when it equals the first.
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        auto address = deep_link_address(scope, arguments[index]);
        if (!address) {
            ignored(index, address.error());
        } else if (request.address) {
            ignored(index, std::string(text::text(text::Key::link_only_first_opens)));
        } else {
            request.address = std::move(address).value();
        }
    }
    return request;
}

}  // namespace dorvatak::navigation
