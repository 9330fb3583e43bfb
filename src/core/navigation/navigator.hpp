#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "desktop/navigation.hpp"
#include "navigation/app_scope.hpp"
#include "navigation/crash_reload.hpp"
#include "navigation/new_windows.hpp"
#include "navigation/window_navigation.hpp"
#include "offline/offline_page.hpp"

namespace dorvatak::navigation {

// The core's answer to every navigation fact of the desktop: it keeps one
// `WindowNavigation` per window of the shell, by label, and hands each fact to the rule it
// belongs to. The main window's view is the one kept on the application through network
// failures and web-process crashes.
class Navigator final : public desktop::NavigationEvents {
public:
    using Clock = std::chrono::steady_clock;

    Navigator(const AppScope& scope, std::string main_label,
              const std::function<Clock::time_point()>& now = Clock::now);

    desktop::NavigationVerdict navigation_requested(const desktop::NavigationFact& fact) override;
    desktop::LoadVerdict load_changed(const desktop::LoadFact& fact) override;
    std::string window_title(const desktop::TitleFact& fact) override;
    void context_menu_opened(const std::string& window_label, const std::string& link) override;
    desktop::NewWindowVerdict new_window_requested(const desktop::NewWindowFact& fact) override;
    desktop::WindowReadyVerdict window_ready(const desktop::WindowReadyFact& fact) override;
    void window_closed(const std::string& window_label) override;
    std::string back_requested(const std::string& window_label) override;
    desktop::LoadFailedVerdict load_failed(const desktop::LoadFailedFact& fact) override;
    std::string retry_due() override;
    std::string network_changed(bool available) override;
    desktop::ProcessGoneVerdict web_process_gone(const std::string& window_label, desktop::ProcessEnd end) override;
    bool crash_reload_due() override;

private:
    WindowNavigation* window(const std::string& label);
    void add(std::optional<NewWindows::Made> made);

    const AppScope& scope_;
    std::string main_label_;
    std::map<std::string, WindowNavigation, std::less<>> windows_;
    NewWindows new_windows_;
    offline::OfflinePage offline_;
    CrashReload crash_reload_;
};

}  // namespace dorvatak::navigation
