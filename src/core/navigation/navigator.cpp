/*
 * Routes the engine's events to the state they concern and returns the verdict to carry out. Each
 * window has a record under its label, created with the main window or when a request makes a new
 * one, and dropped on closing. Offline handling, crash reloads and the making of new windows are
 * kept once for all windows. An event for an unknown label gets a harmless default instead of an
 * error.
 */
#include "navigation/navigator.hpp"

namespace dorvatak::navigation {

Navigator::Navigator(const AppScope& scope, std::string main_label, const std::function<Clock::time_point()>& now)
    : scope_(scope), main_label_(std::move(main_label)), new_windows_(now), crash_reload_(now) {
    windows_.emplace(main_label_, WindowNavigation());
}

// The pointer leads into windows_ and is valid only while that entry exists, so callers use it
// within the same event and do not keep it.
WindowNavigation* Navigator::window(const std::string& label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : &found->second;
}

void Navigator::add(std::optional<NewWindows::Made> made) {
    // Empty means the request made no window. A label used again replaces the old record, so the
    // new window does not inherit its state.
    if (made) windows_.insert_or_assign(made->label, std::move(made->window));
}

desktop::NavigationVerdict Navigator::navigation_requested(const desktop::NavigationFact& fact) {
    WindowNavigation* navigated = window(fact.window_label);
    // A window the shell no longer knows goes nowhere.
    if (!navigated) {
        desktop::NavigationVerdict verdict;
        verdict.engine = desktop::NavigationVerdict::Engine::ignore;
        return verdict;
    }
    // A link with a target, or a middle click: what a browser opens in a new tab.
    const bool new_tab = fact.new_window_action || (fact.link_click && fact.middle_button);
    // A pop-up is left out: its links with a target are judged as navigations of the pop-up itself
    // and open no tab.
    if (new_tab && navigated->kind() != WindowNavigation::Kind::popup) {
        std::optional<NewWindows::Made> made;
        auto verdict = new_windows_.tab_requested(scope_, fact, made);
        add(std::move(made));
        return verdict;
    }
    return navigated->navigation_requested(scope_, fact);
}

desktop::LoadVerdict Navigator::load_changed(const desktop::LoadFact& fact) {
    // Only the main window's commits reach the offline state; the same commit then also goes on to
    // the window's own record.
    if (fact.window_label == main_label_ && fact.stage == desktop::LoadFact::Stage::committed) {
        offline_.committed(fact.address);
    }
    WindowNavigation* loaded = window(fact.window_label);
    return loaded ? loaded->load_changed(scope_, fact) : desktop::LoadVerdict{};
}

std::string Navigator::window_title(const desktop::TitleFact& fact) {
    WindowNavigation* titled = window(fact.window_label);
    return titled ? titled->title(scope_, fact) : std::string();
}

void Navigator::context_menu_opened(const std::string& /*window_label*/, const std::string& link) {
    new_windows_.context_menu_opened(link);
}

desktop::NewWindowVerdict Navigator::new_window_requested(const desktop::NewWindowFact& fact) {
    std::optional<NewWindows::Made> made;
    auto verdict = new_windows_.requested(scope_, fact, made);
    // The new record is stored before the verdict is returned, so later events with its label find
    // it.
    add(std::move(made));
    return verdict;
}

desktop::WindowReadyVerdict Navigator::window_ready(const desktop::WindowReadyFact& fact) {
    WindowNavigation* ready = window(fact.window_label);
    if (!ready) return {};
    return ready->ready(scope_, fact);
}

void Navigator::window_closed(const std::string& window_label) {
    // The main window's record outlives its closing, so the label given at construction can be
    // looked up for the navigator's whole life.
    if (window_label != main_label_) windows_.erase(window_label);
}

std::string Navigator::back_requested(const std::string& /*window_label*/) { return scope_.start_address(); }

desktop::LoadFailedVerdict Navigator::load_failed(const desktop::LoadFailedFact& fact) {
    if (offline::is_local_page(fact.address)) return {};
    // Only the main window gets the retrying offline page. The same address failing in another
    // window goes on to the bar below.
    if (fact.window_label == main_label_ && offline::OfflinePage::keeps_trying(scope_, fact.address)) {
        return offline_.load_failed(fact);
    }
    desktop::LoadFailedVerdict verdict;
    // Another site's bad certificate ends in the engine's load failure, reported then; a load
    // that was only stopped or replaced is nothing to report.
    if (fact.certificate_error || fact.failure == offline::LoadFailure::cancelled) return verdict;
    if (WindowNavigation* failed = window(fact.window_label))
        verdict.bar = failed->foreign_load_failed(scope_, fact.address);
    return verdict;
}

std::string Navigator::retry_due() { return offline_.retry_due(); }

std::string Navigator::network_changed(bool available) { return offline_.network_changed(available); }

desktop::ProcessGoneVerdict Navigator::web_process_gone(const std::string& /*window_label*/, desktop::ProcessEnd end) {
    // One crash state serves all windows: while a reload is pending, an end in a second window is
    // reported but asks for no further reload.
    return crash_reload_.process_gone(end);
}

bool Navigator::crash_reload_due() { return crash_reload_.reload_due(); }

}  // namespace dorvatak::navigation
