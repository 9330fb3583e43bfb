#pragma once

#include <optional>
#include <string>

#include "desktop/navigation.hpp"
#include "navigation/app_scope.hpp"
#include "navigation/redirect_return.hpp"

namespace dorvatak::navigation {

// Where a window the page opened came from: the document that opened it, for the name of a
// window that has no site of its own yet (about:blank).
struct Opener {
    std::string address;
    bool secure = false;
};

// One window of the shell and what it has shown: the rules its own navigations follow, the
// bar above it and its title. Which rules hold depends on the window's kind:
// - the main window and the application's own windows keep the application's addresses,
//   show trusted sites with the foreign-origin bar and hand the rest to the browser, and go
//   back to the application after a redirect out;
// - a pop-up (a sign-in or a payment) shows the application and the trusted sites, and
//   closes when its first site goes to the browser. A window the page opened is a pop-up
//   until the engine has read its features.
class WindowNavigation {
public:
    enum class Kind { main, application_window, popup };

    // The main window.
    WindowNavigation() = default;
    // A window the page opened, asked for at `requested`; `kind` when the shell already
    // knows it (a link it opens in a window of the application), else it follows from the
    // features.
    WindowNavigation(std::string requested, Opener opener, std::optional<Kind> kind);

    Kind kind() const { return kind_.value_or(Kind::popup); }
    bool has_bar() const { return kind() != Kind::popup; }

    // A navigation of the window's own document (not one that asks for a new window).
    desktop::NavigationVerdict navigation_requested(const AppScope& scope, const desktop::NavigationFact& fact);
    desktop::LoadVerdict load_changed(const AppScope& scope, const desktop::LoadFact& fact);
    std::string title(const AppScope& scope, const desktop::TitleFact& fact) const;
    desktop::WindowReadyVerdict ready(const AppScope& scope, const desktop::WindowReadyFact& fact);
    // A top-level load of a site the shell does not keep trying failed at `address`.
    std::optional<desktop::BarChange> foreign_load_failed(const AppScope& scope, const std::string& address);

private:
    std::optional<Kind> kind_ = Kind::main;
    std::string requested_;  // the address the window was asked for
    Opener opener_;
    std::string committed_;  // the top document on screen; empty until the first one
    std::string failed_;     // the foreign address whose load failed last, until the next load
    RedirectReturn redirect_return_;
};

}  // namespace dorvatak::navigation
