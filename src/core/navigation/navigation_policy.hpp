#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/navigation/app_scope.hpp"

namespace dorvatak::navigation {

// Who started a navigation, as the engine reports it.
enum class Initiator {
    user_link,  // the user activated a link (a click, a middle click, a key on a focused link)
    page,       // a script, a form, a server redirect, the engine itself
};

// What the window does with a navigation.
enum class Verdict {
    load,             // the window (or pop-up) goes there
    hand_to_desktop,  // the desktop opens the address (the default browser, a mail program)
    refuse,           // nothing happens; one line on standard error says why
};

struct Decision {
    Verdict verdict = Verdict::load;
    std::string reason;  // for `refuse`: the line for standard error, without the newline
};

// A navigation of a window's own document.
struct NavigationRequest {
    std::string_view address;
    Initiator initiator = Initiator::page;
    // The address of the document being navigated away from (empty before the first one).
    std::string_view current_document;
};

// The main window: the application's own addresses stay in it; a link the user follows to
// another site goes to the browser; a site the page or server sends the window to (a
// sign-in at an identity provider) is shown with the foreign-origin bar; addresses that
// only the desktop can open go there. The engine does not say which frame a navigation is
// for, so this rule must also hold for frames; what only the top document must never load
// is judged again by `admit_main_frame_load` once the engine starts that load.
Decision decide_main_window_navigation(const AppScope& scope, const NavigationRequest& request);

// A pop-up window's own navigations: it may visit any web site (that is what sign-in
// pop-ups do), never a local file or a script address.
Decision decide_popup_navigation(const NavigationRequest& request);

// A load the engine has started (or been redirected to) in a window's top document; an
// empty address (a new view before it has one) is nothing to refuse.
Decision admit_main_frame_load(std::string_view address);

// A request for a new window: `window.open`, a link with a target, a middle click.
struct NewWindowRequest {
    std::string_view address;  // may be empty or "about:blank" for a window filled later
    Initiator initiator = Initiator::page;
    bool user_gesture = false;
    // Whether `window.open` was given window features (a size, "popup"): what sign-in
    // windows do, and what a link with a target never has.
    bool has_window_features = false;
};

enum class NewWindowVerdict {
    popup,            // a pop-up window of the shell
    hand_to_desktop,  // the address goes to the default browser or another desktop handler
    refuse,
};

struct NewWindowDecision {
    NewWindowVerdict verdict = NewWindowVerdict::refuse;
    std::string reason;
};

// Pop-ups come only from a user's gesture, and one gesture opens at most one of them: a
// page that calls `window.open` in a loop gets one window. The engine says whether a
// request comes from a gesture but not from which one, so requests closer together than
// `same_gesture` count as one gesture.
class PopupGate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds same_gesture{1000};

    NewWindowDecision decide(const NewWindowRequest& request, Clock::time_point now);

private:
    std::optional<Clock::time_point> last_popup_;
};

}  // namespace dorvatak::navigation
