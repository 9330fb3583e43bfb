#include "core/navigation/foreign_origin_bar.hpp"

#include "core/config/app_config.hpp"
#include "core/text/texts.hpp"

namespace dorvatak::navigation {

namespace {

// The address whose origin a document has: a blob's is the address it was made under.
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

std::string host_of(const url::Url& address) {
    std::string host = address.hostname();
    if (address.port) host += ":" + std::to_string(*address.port);
    return host;
}

}  // namespace

std::optional<ForeignOriginBar> bar_for_document(const AppScope& scope, std::string_view address,
                                                 bool certificate_trusted) {
    const auto parsed = effective_address(address);
    // An empty document (about:blank) belongs to whoever opened it, and the shell's own
    // scheme serves only the shell's page: neither shows the bar.
    if (!parsed || !parsed->host || scope.contains(*parsed) || parsed->scheme == config::local_scheme) {
        return std::nullopt;
    }
    ForeignOriginBar bar;
    bar.host = host_of(*parsed);
    bar.secure = parsed->scheme == "https" && certificate_trusted;
    bar.text = text::filled(bar.secure ? text::Key::site_secure : text::Key::site_insecure, {bar.host});
    return bar;
}

std::optional<ForeignOriginBar> bar_for_failed_load(const AppScope& scope, std::string_view address) {
    const auto parsed = effective_address(address);
    if (parsed && scope.contains(*parsed)) return std::nullopt;
    ForeignOriginBar bar;
    bar.host = parsed && parsed->host ? host_of(*parsed) : std::string(address.substr(0, 200));
    bar.failed = true;
    bar.text = text::filled(text::Key::site_unreachable, {bar.host});
    return bar;
}

std::string popup_title(std::string_view address, bool certificate_trusted) {
    const auto parsed = effective_address(address);
    if (!parsed || !parsed->host) return std::string(text::text(text::Key::shell_name));
    const bool secure = parsed->scheme == "https" && certificate_trusted;
    return text::filled(secure ? text::Key::site_secure : text::Key::site_insecure, {host_of(*parsed)});
}

}  // namespace dorvatak::navigation
