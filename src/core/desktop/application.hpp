#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_badge.hpp"
#include "desktop/desktop_facts.hpp"
#include "desktop/images.hpp"
#include "desktop/menus.hpp"
#include "desktop/notifications.hpp"
#include "desktop/page_desktop.hpp"
#include "desktop/permissions.hpp"
#include "desktop/tray.hpp"
#include "desktop/user_directories.hpp"
#include "desktop/view_controls.hpp"
#include "desktop/window.hpp"
#include "desktop/window_details.hpp"
#include "geometry.hpp"
#include "icon.hpp"
#include "reply.hpp"
#include "result.hpp"

namespace dorvatak::desktop {

// The running application, as handlers reach it: windows and the tray icon are looked up
// by label or identifier each time a handler acts, never kept. Every facility exists on every
// desktop; what a desktop cannot do, facts() says, and the core asks it before it calls.
class Application {
public:
    virtual ~Application() = default;

    // What this desktop can do right now.
    virtual DesktopFacts facts() const = 0;

    // The window with this label that carries a web view, or nullptr.
    virtual Window* window(std::string_view label) = 0;
    virtual std::vector<Monitor> monitors() const = 0;

    virtual Result<Unit> create_tray(TrayDescription description) = 0;
    // A status icon of the page's, outside the registry: it stays while its owner holds it.
    // Called only where facts().status_icons holds; fails with the desktop's own words.
    virtual Result<std::shared_ptr<Tray>> new_tray(TrayDescription description) = 0;
    virtual Tray* tray(std::string_view id) = 0;
    virtual const Icon* default_window_icon() const = 0;

    // Hands an event to the page listeners of every web view labelled `target`; false when
    // no such web view could take it.
    virtual bool emit(std::string_view target, std::string_view event, const Json& payload) = 0;
    // What the documents that may call the bridge read of their desktop from now on: those
    // made later read this record from their first script on, and those on screen read it
    // as soon as it reaches them.
    virtual void publish_desktop(const PageDesktop& desktop) = 0;

    // Loads `address` as the new document of the web view labelled `label`; false when there
    // is no such web view.
    virtual bool navigate(std::string_view label, std::string_view address) = 0;

    // Ends the event loop; the process then exits with `status` after the exit clean-up.
    virtual void request_exit(int status) = 0;

    // Tells the desktop that the launch named by `launch_token` (a desktop startup id) is
    // complete, for a launch that shows no window.
    virtual void complete_launch(std::string_view launch_token) = 0;

    // Runs `task` on the event loop's thread. Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs `task` on the event loop's thread once `delay` has passed, from the event loop's
    // thread only. Called only where facts().timers holds; elsewhere the task is dropped.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // The desktop's notification service. Where facts().notifications does not hold, it
    // shows nothing (show answers no id) and lists nothing.
    virtual Notifications& notifications() = 0;
    // Where the application's badge shows; a desktop with no launcher, panel or window icon
    // to show it on shows nothing.
    virtual BadgeDisplay& badge_display() = 0;

    // Facilities of the page's platform operations. The per-window ones answer nullptr
    // only for a label that names no window.
    virtual WindowDetails* window_details(std::string_view label) = 0;
    virtual ImageCodec& image_codec() = 0;
    virtual MenuPresenter& menu_presenter() = 0;
    // Nothing when the window system cannot tell.
    virtual std::optional<PhysicalPosition> cursor_position() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    // Nothing when this desktop names no such directory.
    virtual std::optional<std::string> user_directory(UserDirectory directory) const = 0;
    virtual ViewControls* view_controls(std::string_view label) = 0;
    // Where the user is asked about the page's requests in the window labelled `label`.
    virtual PermissionPrompt* permission_prompt(std::string_view label) = 0;
    // The window shell's own libraries and their versions, for people reading a report.
    virtual std::string platform_version() const = 0;
};

}  // namespace dorvatak::desktop
