#include "navigation/navigation_policy.hpp"

#include "config/app_config.hpp"
#include "text/texts.hpp"

namespace dorvatak::navigation {

namespace {

// Addresses in messages are cut short: a page can make them as long as it likes.
std::string shown(std::string_view address) {
    constexpr std::size_t limit = 200;
    if (address.size() <= limit) return std::string(address);
    return std::string(address.substr(0, limit)) + "…";
}

Decision refuse(std::string reason) { return {Verdict::refuse, std::move(reason)}; }

bool is_web(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// Schemes that never leave the engine: the page's own in-memory documents.
bool is_inner_document(const url::Url& address) {
    if (address.scheme == "blob") return true;
    if (address.scheme != "about") return false;
    const std::string path = address.pathname();
    return path == "blank" || path == "srcdoc";
}

// Addresses a page must not put into a window: they would show the user's files, run a
// script under another document's name, or show content without any origin to its name.
bool is_forbidden_for_top_document(std::string_view scheme) {
    return scheme == "file" || scheme == "javascript" || scheme == "data";
}

std::optional<url::Url> parsed(std::string_view address) {
    auto result = url::parse_url(address);
    if (!result) return std::nullopt;
    return std::move(result).value();
}

Decision unparsable(std::string_view address) {
    return refuse(text::filled(text::Key::navigation_not_an_address, {shown(address)}));
}

Decision forbidden(std::string_view address) {
    return refuse(text::filled(text::Key::navigation_forbidden, {shown(address)}));
}

}  // namespace

Decision decide_main_window_navigation(const AppScope& scope, const NavigationRequest& request) {
    const auto address = parsed(request.address);
    if (!address) return unparsable(request.address);
    const std::string& scheme = address->scheme;
    if (is_web(scheme)) {
        if (scope.contains(*address)) return {};
        // A link the user follows within the trusted site the window is on (an identity
        // provider's own pages) stays; one to yet another site goes to the browser.
        if (request.initiator == Initiator::user_link && origin_of(*address) != origin_of(request.current_document)) {
            return {Verdict::hand_to_desktop, {}};
        }
        if (scope.is_trusted(*address)) return {};
        return {Verdict::hand_to_desktop, {}};
    }
    // The shell's own scheme serves only its embedded page, whatever the address says; the
    // window may go there (the offline page's own links do).
    if (scheme == config::local_scheme) return {};
    if (is_inner_document(*address) || scheme == "data") return {};
    if (is_forbidden_for_top_document(scheme) || scheme == "about") return forbidden(request.address);
    return {Verdict::hand_to_desktop, {}};
}

Decision decide_popup_navigation(const AppScope& scope, const NavigationRequest& request) {
    const auto address = parsed(request.address);
    if (!address) return unparsable(request.address);
    const std::string& scheme = address->scheme;
    if (is_web(scheme)) {
        if (scope.may_render(*address)) return {};
        Decision decision{Verdict::hand_to_desktop, {}};
        const auto current = parsed(request.current_document);
        decision.close_window = !current || is_inner_document(*current);
        return decision;
    }
    if (is_inner_document(*address) || scheme == "data") return {};
    if (is_forbidden_for_top_document(scheme) || scheme == "about" || scheme == config::local_scheme) {
        return forbidden(request.address);
    }
    return {Verdict::hand_to_desktop, {}};
}

Decision admit_main_frame_load(std::string_view address) {
    // A new window's view has no address yet when its first load starts.
    if (address.empty()) return {};
    const auto parsed_address = parsed(address);
    if (!parsed_address) return unparsable(address);
    if (is_forbidden_for_top_document(parsed_address->scheme)) return forbidden(address);
    return {};
}

NewWindowDecision PopupGate::decide(const AppScope& scope, const NewWindowRequest& request, Clock::time_point now) {
    const std::string_view target = request.address.empty() ? std::string_view("about:blank") : request.address;
    if (!request.user_gesture) {
        return {NewWindowVerdict::refuse, std::string(text::text(text::Key::popup_without_click))};
    }
    const auto address = parsed(target);
    if (!address) return {NewWindowVerdict::refuse, unparsable(target).reason};
    const std::string& scheme = address->scheme;

    NewWindowVerdict verdict = NewWindowVerdict::shell_window;
    if (is_web(scheme)) {
        // A site the shell does not show goes to the browser with or without features; a
        // link with a target to another site is a new tab, which is the browser's too.
        if (!scope.may_render(*address) || (request.initiator == Initiator::user_link && !scope.contains(*address))) {
            verdict = NewWindowVerdict::hand_to_desktop;
        }
    } else if (is_inner_document(*address)) {
        // An empty window that the opener fills, or one of the page's own in-memory
        // documents: no browser could show it, so it is the shell's.
    } else if (is_forbidden_for_top_document(scheme) || scheme == "about" || scheme == config::local_scheme) {
        return {NewWindowVerdict::refuse, forbidden(target).reason};
    } else {
        verdict = NewWindowVerdict::hand_to_desktop;
    }

    if (last_window_ && now - *last_window_ < same_gesture) {
        return {NewWindowVerdict::refuse, std::string(text::text(text::Key::popup_second_for_click))};
    }
    last_window_ = now;
    return {verdict, {}};
}

NewWindowKind new_window_kind(const AppScope& scope, std::string_view address, bool has_window_features) {
    if (has_window_features) return NewWindowKind::popup;
    const auto parsed_address = parsed(address.empty() ? std::string_view("about:blank") : address);
    if (parsed_address && is_web(parsed_address->scheme) && !scope.contains(*parsed_address)) {
        return NewWindowKind::hand_to_desktop;
    }
    return NewWindowKind::application_window;
}

}  // namespace dorvatak::navigation
