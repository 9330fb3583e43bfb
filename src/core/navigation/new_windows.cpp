#include "navigation/new_windows.hpp"

namespace dorvatak::navigation {

std::string NewWindows::next_label() { return "window-" + std::to_string(++serial_); }

void NewWindows::context_menu_opened(const std::string& link) {
    context_menu_link_ = link;
    context_menu_time_ = now_();
}

desktop::NewWindowVerdict NewWindows::requested(const AppScope& scope, const desktop::NewWindowFact& fact,
                                                std::optional<Made>& made) {
    const auto now = now_();
    // The engine's "Open Link in New Window" asks for its window without a gesture of its
    // own; the user's choice of the item is one, for the link the menu was opened on.
    bool gesture = fact.user_gesture;
    if (!context_menu_link_.empty() && fact.address == context_menu_link_ &&
        now - context_menu_time_ < context_menu_choice) {
        gesture = true;
        context_menu_link_.clear();
    }
    const Initiator initiator = fact.link_click && fact.user_gesture ? Initiator::user_link : Initiator::page;
    const auto decision = gate_.decide(scope, {fact.address, initiator, gesture}, now);
    desktop::NewWindowVerdict verdict;
    switch (decision.verdict) {
    case NewWindowVerdict::refuse: verdict.refusal = decision.reason; break;
    case NewWindowVerdict::hand_to_desktop: verdict.open_in_browser = fact.address; break;
    case NewWindowVerdict::shell_window:
        // Whether `window.open` had features is known only once the new view is ready.
        verdict.label = next_label();
        made =
            Made{verdict.label,
                 WindowNavigation(fact.address, {fact.opener_address, fact.opener_certificate_trusted}, std::nullopt)};
        break;
    }
    return verdict;
}

desktop::NavigationVerdict NewWindows::tab_requested(const AppScope& scope, const desktop::NavigationFact& fact,
                                                     std::optional<Made>& made) {
    // `window.open` and a script's click on a link with a target come back as a request
    // for a window (`requested`), where the gate sees them.
    if (!fact.link_click || !fact.user_gesture) return {};
    const auto decision = gate_.decide(scope, {fact.address, Initiator::user_link, true}, now_());
    desktop::NavigationVerdict verdict;
    verdict.engine = desktop::NavigationVerdict::Engine::ignore;
    switch (decision.verdict) {
    case NewWindowVerdict::refuse: verdict.refusal = decision.reason; break;
    case NewWindowVerdict::hand_to_desktop: verdict.open_in_browser = fact.address; break;
    case NewWindowVerdict::shell_window:
        verdict.open_window = desktop::NavigationVerdict::ApplicationWindow{next_label(), fact.address};
        made = Made{verdict.open_window->label,
                    WindowNavigation(fact.address, {fact.current_document, fact.certificate_trusted},
                                     WindowNavigation::Kind::application_window)};
        break;
    }
    return verdict;
}

}  // namespace dorvatak::navigation
