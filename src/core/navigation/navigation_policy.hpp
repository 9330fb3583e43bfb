#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "navigation/app_scope.hpp"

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
    // For `hand_to_desktop` in a pop-up: the pop-up still shows nothing of its own (its first
    // address went to the browser), so it closes rather than stay an empty window.
    bool close_window = false;
};

// A navigation of a window's own document.
struct NavigationRequest {
    std::string_view address;
    Initiator initiator = Initiator::page;
    // The address of the document being navigated away from (empty before the first one).
    std::string_view current_document;
    // Whether the server answered a load with a redirect to `address`.
    bool redirect = false;
};

// The main window (and every window of the application's own): the application's
// addresses stay in it; a link the user follows to another site goes to the browser; a
// trusted site the page or server sends the window to (a sign-in at the application's own
// identity provider) is shown with the foreign-origin bar; any other site goes to the
// browser, whoever asks, and the window keeps its document; addresses that only the desktop
// can open go there. The engine does not say which frame a navigation is for, so this rule
// must also hold for frames, which stay the application's choice: only a frame that tries
// to become the top document is judged by `admit_main_frame_load` once the engine starts it.
Decision decide_main_window_navigation(const AppScope& scope, const NavigationRequest& request);

// A pop-up window's own navigations: the application and the trusted sites stay (that is
// what sign-in pop-ups show), other sites go to the browser, never a local file or a script
// address. A pop-up whose `current_document` is still empty closes when its first site goes
// to the browser.
Decision decide_popup_navigation(const AppScope& scope, const NavigationRequest& request);

// A load the engine has started (or been redirected to) in a window's top document; an
// empty address (a new view before it has one) is nothing to refuse.
Decision admit_main_frame_load(std::string_view address);

// A request for a new window: `window.open`, a link with a target, a middle click, the
// context menu's "Open Link in New Window".
struct NewWindowRequest {
    std::string_view address;  // may be empty or "about:blank" for a window filled later
    Initiator initiator = Initiator::page;
    // The user's own gesture: a click, a key, or choosing the context menu's item.
    bool user_gesture = false;
};

enum class NewWindowVerdict {
    // A window of the shell: which kind (`new_window_kind`) is known once the engine has
    // read the window features, which comes after the window had to be made.
    shell_window,
    hand_to_desktop,  // the address goes to the default browser or another desktop handler
    refuse,
};

struct NewWindowDecision {
    NewWindowVerdict verdict = NewWindowVerdict::refuse;
    std::string reason;
};

// New windows come only from a user's gesture, and one gesture opens at most one of them: a
// page that calls `window.open` in a loop gets one window. The engine says whether a
// request comes from a gesture but not from which one, so requests closer together than
// `same_gesture` count as one gesture. A site the shell does not show goes to the browser
// at once, whatever the request's features.
class PopupGate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds same_gesture{1000};

    NewWindowDecision decide(const AppScope& scope, const NewWindowRequest& request, Clock::time_point now);

private:
    std::optional<Clock::time_point> last_window_;
};

// Which window a `shell_window` verdict makes, once the features are known.
enum class NewWindowKind {
    // A window of the application like the main one (its session, keys and find bar; no
    // bridge): what `target="_blank"`, a middle click, `window.open` without features and
    // "Open Link in New Window" give an address of the application.
    application_window,
    // The small window of a sign-in or payment: `window.open` with features (a size, "popup").
    popup,
    // A new tab of another site, which is the browser's.
    hand_to_desktop,
};

// `has_window_features`: `window.open` was given features, which a link never has.
NewWindowKind new_window_kind(const AppScope& scope, std::string_view address, bool has_window_features);

}  // namespace dorvatak::navigation
