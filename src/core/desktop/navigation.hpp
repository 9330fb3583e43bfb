#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "navigation/foreign_origin_bar.hpp"
#include "offline/offline_retry.hpp"

namespace dorvatak::desktop {

// What the engine says about its windows' documents, and what the core decides the desktop
// does about each. A window is named by its label: the main window's, or the one the core
// gave a window the page opened. Every call arrives on the event loop's thread.

// A window's place and size as the toolkit gives them, in its own units.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size a window the page opened has until its features say otherwise.
inline constexpr WindowSize popup_size{520, 640};

// The bar above a window's web view: shown with `bar`, or hidden when it has none.
struct BarChange {
    std::optional<navigation::ForeignOriginBar> bar;
};

// The engine asks whether a window's top document may go to `address`.
struct NavigationFact {
    std::string window_label;
    std::string address;
    // The address of the view's document now; empty before its first.
    std::string current_document;
    // The engine's verdict on the connection of the document now.
    bool certificate_trusted = false;
    // The engine asks for a new window for the navigation (a link with a target).
    bool new_window_action = false;
    bool link_click = false;     // the navigation comes from a link being activated
    bool middle_button = false;  // ... with the middle mouse button
    bool user_gesture = false;   // the engine counts it as the user's own
    bool redirect = false;       // the server answered a load with a redirect to `address`
};

struct NavigationVerdict {
    enum class Engine {
        decides,  // the engine's own choice (for what is not the window's: a new window of a pop-up)
        use,      // the view goes there
        ignore,   // the view stays where it is
    };
    Engine engine = Engine::decides;
    bool sound_without_click = false;  // with `use`: the document may play sound without a click
    std::string open_in_browser;       // an address the desktop opens (the browser, a mail program)
    std::string refusal;               // a line for standard error
    bool close_window = false;         // the window shows nothing of its own and goes
    std::optional<BarChange> bar;
    // An address the view loads once the engine is done with this decision.
    std::string load_afterwards;
    // A window of the application to open beside this one, labelled `label`, on `address`.
    struct ApplicationWindow {
        std::string label;
        std::string address;
    };
    std::optional<ApplicationWindow> open_window;
};

// A top-level load of a window's view started, was redirected, or committed at `address`.
struct LoadFact {
    enum class Stage { started, redirected, committed };
    std::string window_label;
    Stage stage = Stage::started;
    std::string address;
    bool certificate_trusted = false;
};

struct LoadVerdict {
    bool stop = false;    // the load is stopped
    std::string refusal;  // a line for standard error
    std::optional<BarChange> bar;
};

// The window's title is due: its document or its title changed.
struct TitleFact {
    std::string window_label;
    std::string address;  // the view's; empty before it has one
    std::string document_title;
    bool certificate_trusted = false;
};

// The page (or the engine's "Open Link in New Window") asks for a new window beside the
// window `opener_label`.
struct NewWindowFact {
    std::string opener_label;
    std::string address;
    std::string opener_address;
    bool opener_certificate_trusted = false;
    bool link_click = false;
    bool user_gesture = false;
};

struct NewWindowVerdict {
    // Non-empty: a window with this label, its view related to the opener's; what kind of
    // window it is follows once the engine has read the page's features (`window_ready`).
    std::string label;
    std::string open_in_browser;
    std::string refusal;
};

// A window the page opened is ready to be shown.
struct WindowReadyFact {
    std::string window_label;
    // The geometry the engine read from `window.open`'s features (zero where none) and the
    // size the window has by default; nothing for a window the shell opened itself.
    struct Features {
        WindowGeometry requested;
        WindowSize default_size;
    };
    std::optional<Features> features;
    // The main window's size, while it is on screen.
    std::optional<WindowSize> main_window_size;
    bool certificate_trusted = false;  // of the window's document, if it has one
};

struct WindowReadyVerdict {
    enum class Kind {
        popup,               // a small window of its own, held above its opener
        application_window,  // stands beside the main one, with its bar, find bar and keys
        browser,             // the address goes to the browser and the window goes
    };
    Kind kind = Kind::popup;
    std::optional<WindowSize> size;
    std::string open_in_browser;
    std::optional<BarChange> bar;
};

// A top-level load of a window's view failed.
struct LoadFailedFact {
    std::string window_label;
    std::string address;
    offline::LoadFailure failure = offline::LoadFailure::other;
    // The engine reports a bad certificate before the failure itself.
    bool certificate_error = false;
};

struct LoadFailedVerdict {
    bool replaces_error_page = false;  // the engine's error page is not shown
    std::string load;                  // an address the view loads now (the offline page)
    std::optional<std::chrono::milliseconds> retry_after;
    std::optional<BarChange> bar;
};

// The web process of a window's view ended.
enum class ProcessEnd { crashed, exceeded_memory, ended_by_shell };

struct ProcessGoneVerdict {
    std::string report;  // a line for standard error
    std::optional<std::chrono::milliseconds> reload_after;
};

// The handlers of those facts, which the core implements and the desktop calls.
class NavigationEvents {
public:
    virtual ~NavigationEvents() = default;
    virtual NavigationVerdict navigation_requested(const NavigationFact& fact) = 0;
    virtual LoadVerdict load_changed(const LoadFact& fact) = 0;
    virtual std::string window_title(const TitleFact& fact) = 0;
    // The user opened the context menu of `window_label`, over `link` (empty for none).
    virtual void context_menu_opened(const std::string& window_label, const std::string& link) = 0;
    virtual NewWindowVerdict new_window_requested(const NewWindowFact& fact) = 0;
    virtual WindowReadyVerdict window_ready(const WindowReadyFact& fact) = 0;
    virtual void window_closed(const std::string& window_label) = 0;
    // The bar's button: the address the window goes back to.
    virtual std::string back_requested(const std::string& window_label) = 0;
    virtual LoadFailedVerdict load_failed(const LoadFailedFact& fact) = 0;
    // The retry `load_failed` asked for is due: the address to load, or empty.
    virtual std::string retry_due() = 0;
    // The system reports a change of connectivity: an address to load now, or empty.
    virtual std::string network_changed(bool available) = 0;
    virtual ProcessGoneVerdict web_process_gone(const std::string& window_label, ProcessEnd end) = 0;
    // The reload `web_process_gone` asked for is due: whether to reload the view now.
    virtual bool crash_reload_due() = 0;
};

}  // namespace dorvatak::desktop
