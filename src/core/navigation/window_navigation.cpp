#include "navigation/window_navigation.hpp"

#include "navigation/foreign_origin_bar.hpp"
#include "navigation/navigation_policy.hpp"
#include "permissions/engine_allowances.hpp"
#include "window/main_window.hpp"

namespace dorvatak::navigation {

namespace {

using Engine = desktop::NavigationVerdict::Engine;
using Ready = desktop::WindowReadyVerdict;

// A script's click() on a link is a link navigation too, but not the user's: only a real
// gesture on a link counts as the user choosing where to go.
Initiator initiator_of(const desktop::NavigationFact& fact) {
    return fact.link_click && fact.user_gesture ? Initiator::user_link : Initiator::page;
}

desktop::NavigationVerdict carried_out(const Decision& decision, const std::string& address) {
    desktop::NavigationVerdict verdict;
    switch (decision.verdict) {
    case Verdict::load: verdict.engine = Engine::use; break;
    case Verdict::hand_to_desktop:
        verdict.engine = Engine::ignore;
        verdict.open_in_browser = address;
        break;
    case Verdict::refuse:
        verdict.engine = Engine::ignore;
        verdict.refusal = decision.reason;
        break;
    }
    return verdict;
}

// Whether `window.open` was given a size or a place. The engine reports the bars as the same
// with features and without, so its geometry tells: without features it is the size the
// window has already, with them the one the page asked for.
bool has_window_features(const desktop::WindowReadyFact::Features& features) {
    const auto& asked = features.requested;
    return asked.x != 0 || asked.y != 0 || (asked.width > 0 && asked.width != features.default_size.width) ||
           (asked.height > 0 && asked.height != features.default_size.height);
}

}  // namespace

WindowNavigation::WindowNavigation(std::string requested, Opener opener, std::optional<Kind> kind)
    : kind_(kind), requested_(std::move(requested)), opener_(std::move(opener)) {}

desktop::NavigationVerdict WindowNavigation::navigation_requested(const AppScope& scope,
                                                                  const desktop::NavigationFact& fact) {
    const NavigationRequest request{fact.address, initiator_of(fact), fact.current_document, fact.redirect};
    if (kind() == Kind::popup) {
        // A new window a pop-up asks for is the engine's to make; it comes back as a request.
        if (fact.new_window_action) return {};
        const Decision decision =
            decide_popup_navigation(scope, {fact.address, request.initiator, committed_, fact.redirect});
        auto verdict = carried_out(decision, fact.address);
        verdict.close_window = decision.close_window;
        return verdict;
    }
    const Decision decision = decide_main_window_navigation(scope, request);
    auto verdict = carried_out(decision, fact.address);
    if (decision.verdict == Verdict::load) {
        verdict.sound_without_click = permissions::plays_sound_unprompted(scope, fact.address);
    }
    if (decision.verdict == Verdict::hand_to_desktop && fact.redirect) {
        // The load is gone with its redirect; the window goes back to the application.
        const auto next = redirect_return_.redirected_out(scope, fact.address);
        verdict.bar = desktop::BarChange{redirect_return_.notice()};
        if (next) verdict.load_afterwards = *next;
    }
    return verdict;
}

desktop::LoadVerdict WindowNavigation::load_changed(const AppScope& scope, const desktop::LoadFact& fact) {
    using Stage = desktop::LoadFact::Stage;
    desktop::LoadVerdict verdict;
    if (fact.stage != Stage::committed) {
        if (fact.stage == Stage::started) failed_.clear();
        // What the engine starts in the top document, whoever asked: a frame that tries to
        // become the top document was never asked about as a navigation of the window.
        const auto admitted = admit_main_frame_load(fact.address);
        if (admitted.verdict == Verdict::refuse) {
            verdict.stop = true;
            verdict.refusal = admitted.reason;
        }
        return verdict;
    }
    // The engine's error page for a foreign site commits under the failed address.
    if (!failed_.empty() && fact.address == failed_) return verdict;
    // A document without a site of its own (about:blank) belongs to the one it replaced, or
    // to the window that opened this one.
    std::string creator = std::move(committed_);
    if (creator.empty()) creator = opener_.address;
    committed_ = fact.address;
    if (has_bar()) {
        verdict.bar =
            desktop::BarChange{redirect_return_.committed(scope, fact.address, fact.certificate_trusted, creator)};
    }
    return verdict;
}

std::string WindowNavigation::title(const AppScope& scope, const desktop::TitleFact& fact) const {
    const std::string address = fact.address.empty() ? requested_ : fact.address;
    // A window without a site of its own yet shows its opener's; so does its padlock.
    const bool secure = origin_of(address).has_value() ? fact.certificate_trusted : opener_.secure;
    if (kind() == Kind::popup) return popup_title(address, secure, opener_.address);
    return application_window_title(scope, address, fact.document_title, secure, opener_.address);
}

desktop::WindowReadyVerdict WindowNavigation::ready(const AppScope& scope, const desktop::WindowReadyFact& fact) {
    Ready verdict;
    if (!kind_) {
        const bool features = fact.features && has_window_features(*fact.features);
        switch (new_window_kind(scope, requested_, features)) {
        case NewWindowKind::popup: kind_ = Kind::popup; break;
        case NewWindowKind::application_window: kind_ = Kind::application_window; break;
        case NewWindowKind::hand_to_desktop:
            // A new tab of another site is the browser's.
            verdict.kind = Ready::Kind::browser;
            verdict.open_in_browser = requested_;
            return verdict;
        }
    }
    if (kind() == Kind::popup) {
        verdict.kind = Ready::Kind::popup;
        if (fact.features && fact.features->requested.width > 0 && fact.features->requested.height > 0) {
            verdict.size = desktop::WindowSize{fact.features->requested.width, fact.features->requested.height};
        }
        return verdict;
    }
    // A window of the application stands on its own beside the main one, as a browser's
    // second window does, with the main window's size.
    verdict.kind = Ready::Kind::application_window;
    verdict.size = fact.main_window_size.value_or(desktop::WindowSize{
        static_cast<int>(window::normal_content_size.width), static_cast<int>(window::normal_content_size.height)});
    if (!committed_.empty()) {
        verdict.bar = desktop::BarChange{
            redirect_return_.committed(scope, committed_, fact.certificate_trusted, opener_.address)};
    }
    return verdict;
}

std::optional<desktop::BarChange> WindowNavigation::foreign_load_failed(const AppScope& scope,
                                                                        const std::string& address) {
    failed_ = address;
    if (!has_bar()) return std::nullopt;
    return desktop::BarChange{bar_for_failed_load(scope, address)};
}

}  // namespace dorvatak::navigation
