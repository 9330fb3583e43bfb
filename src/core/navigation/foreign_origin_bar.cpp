/*
 * Works out which site a document stands for and words it for the bar above the page or for a
 * window title. The functions share one rule: an address with a host names itself, and one without
 * takes its creator's or opener's site. Scope then decides whether the application's own look
 * applies, and only a document's own address can earn that, never a borrowed one.
 */
#include "navigation/foreign_origin_bar.hpp"

#include "config/app_config.hpp"
#include "text/texts.hpp"

namespace dorvatak::navigation {

namespace {

// A port shows only when the parsed address holds one: an https address with port 8443 reads
// "host:8443", while 443 is dropped in parsing as the default.
std::string host_of(const url::Url& address) {
    std::string host = address.hostname();
    if (address.port) host += ":" + std::to_string(*address.port);
    return host;
}

// The site `address` stands for: its own, or for a document without one, its creator's.
std::optional<url::Url> site_of(std::string_view address, std::string_view creator) {
    auto own = effective_address(address);
    // An address such as about:blank parses but has no host, so parsing alone is not enough to end
    // the search here.
    if (own && own->host) return own;
    auto from_creator = effective_address(creator);
    if (from_creator && from_creator->host) return from_creator;
    return std::nullopt;
}

std::string site_text(const url::Url& site, bool certificate_trusted) {
    const bool secure = site.scheme == "https" && certificate_trusted;
    return text::filled(secure ? text::Key::site_secure : text::Key::site_insecure, {host_of(site)});
}

}  // namespace

std::optional<ForeignOriginBar> bar_for_document(const AppScope& scope, std::string_view address,
                                                 bool certificate_trusted, std::string_view creator) {
    const auto own = effective_address(address);
    if (!own) return std::nullopt;
    // The shell's own scheme serves only the shell's page.
    if (own->scheme == config::local_scheme) return std::nullopt;
    // The host test keeps a document without one from being matched against the scope. An
    // about:blank made by the application therefore gets a bar naming the application's site.
    if (own->host && scope.contains(*own)) return std::nullopt;
    ForeignOriginBar bar;
    const auto site = site_of(address, creator);
    if (site) {
        bar.host = host_of(*site);
        // The scheme is that of the site found, which may be the creator's, while the certificate
        // verdict is the caller's; both must hold.
        bar.secure = site->scheme == "https" && certificate_trusted;
        bar.text = site_text(*site, certificate_trusted);
    } else {
        // Nothing names a site: the document's own address is what there is to show.
        bar.host = std::string(address.substr(0, 200));
        bar.text = text::filled(text::Key::site_insecure, {bar.host});
    }
    return bar;
}

ForeignOriginBar opened_in_browser_notice(std::string_view address) {
    ForeignOriginBar bar;
    const auto parsed = effective_address(address);
    // The raw text is the fallback when no host can be named, cut to 200 bytes because its length
    // is not otherwise bounded.
    bar.host = parsed && parsed->host ? host_of(*parsed) : std::string(address.substr(0, 200));
    bar.notice = true;
    bar.text = text::filled(text::Key::opened_in_browser, {bar.host});
    return bar;
}

std::optional<ForeignOriginBar> bar_for_failed_load(const AppScope& scope, std::string_view address) {
    const auto parsed = effective_address(address);
    // Unlike a committed document, an address that does not parse still gets a bar here, since the
    // failure has to be shown.
    if (parsed && scope.contains(*parsed)) return std::nullopt;
    ForeignOriginBar bar;
    bar.host = parsed && parsed->host ? host_of(*parsed) : std::string(address.substr(0, 200));
    bar.failed = true;
    bar.text = text::filled(text::Key::site_unreachable, {bar.host});
    return bar;
}

// The scope is not asked: a pop-up on the application's own site is also named by host, and the
// page's title plays no part.
std::string popup_title(std::string_view address, bool certificate_trusted, std::string_view opener) {
    const auto site = site_of(address, opener);
    if (!site) return std::string(text::text(text::Key::shell_name));
    return site_text(*site, certificate_trusted);
}

std::string application_window_title(const AppScope& scope, std::string_view address, std::string_view document_title,
                                     bool certificate_trusted, std::string_view opener) {
    const auto own = effective_address(address);
    // The page's own title is used only once its address proves to be in scope, so another site
    // cannot choose the words in the title.
    const bool application = own && own->host && scope.contains(*own);
    if (application) {
        return document_title.empty() ? std::string(text::text(text::Key::shell_name)) : std::string(document_title);
    }
    const auto site = site_of(address, opener);
    if (!site) return std::string(text::text(text::Key::shell_name));
    return site_text(*site, certificate_trusted);
}

}  // namespace dorvatak::navigation
