#pragma once

#include <functional>
#include <string>

#include "desktop/navigation.hpp"
#include "navigation/app_scope.hpp"
#include "navigation/navigation_policy.hpp"
#include "navigation/window_navigation.hpp"

namespace dorvatak::navigation {

// The windows the page asks for: `window.open`, a link with a target, a middle click, the
// context menu's "Open Link in New Window". One gesture opens at most one window
// (`PopupGate`); each window the shell makes gets a label of its own.
class NewWindows {
public:
    using Clock = PopupGate::Clock;
    // How long after the context menu opened its "Open Link in New Window" still counts as
    // the user's choice: the menu may stay open while the user reads it.
    static constexpr std::chrono::seconds context_menu_choice{60};

    explicit NewWindows(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

    // A window the shell makes, with its label and what it starts from.
    struct Made {
        std::string label;
        WindowNavigation window;
    };

    // The engine asks for a window for `fact` (it makes the view first, then reads the
    // features): the verdict, and the window when there is one.
    desktop::NewWindowVerdict requested(const AppScope& scope, const desktop::NewWindowFact& fact,
                                        std::optional<Made>& made);
    // A window of the application's asks for a new tab (a link with a target, a middle
    // click): one the user chose goes to a new window of the application or the browser.
    desktop::NavigationVerdict tab_requested(const AppScope& scope, const desktop::NavigationFact& fact,
                                             std::optional<Made>& made);
    void context_menu_opened(const std::string& link);

private:
    std::string next_label();

    std::function<Clock::time_point()> now_;
    PopupGate gate_;
    unsigned serial_ = 0;
    std::string context_menu_link_;  // the link under the context menu the user last opened
    Clock::time_point context_menu_time_;
};

}  // namespace dorvatak::navigation
