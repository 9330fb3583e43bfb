#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/images.hpp"
#include "desktop/menus.hpp"
#include "desktop/notifications.hpp"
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
// by label or identifier each time a handler acts, never kept.
class Application {
public:
    virtual ~Application() = default;

    // The window with this label that carries a web view, or nullptr.
    virtual Window* window(std::string_view label) = 0;
    virtual std::vector<Monitor> monitors() const = 0;

    virtual Result<Unit> create_tray(TrayDescription description) = 0;
    // A status icon of the page's, outside the registry: it stays while its owner holds it.
    // By value: the backends' overrides keep what they are given; only this default drops it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual Result<std::shared_ptr<Tray>> new_tray(TrayDescription /*description*/) {
        return Result<std::shared_ptr<Tray>>::failure("this desktop shows no status icons");
    }
    virtual Tray* tray(std::string_view id) = 0;
    virtual const Icon* default_window_icon() const = 0;

    // Hands an event to the page listeners of every web view labelled `target`; false when
    // no such web view could take it.
    virtual bool emit(std::string_view target, std::string_view event, const Json& payload) = 0;

    // Loads `address` as the new document of the web view labelled `label`; false when there
    // is no such web view.
    virtual bool navigate(std::string_view /*label*/, std::string_view /*address*/) { return false; }

    // Ends the event loop; the process then exits with `status` after the exit clean-up.
    virtual void request_exit(int status) = 0;

    // Tells the desktop that the launch named by `launch_token` (a desktop startup id) is
    // complete, for a launch that shows no window.
    virtual void complete_launch(std::string_view /*launch_token*/) {}

    // Runs `task` on the event loop's thread. Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs `task` on the event loop's thread once `delay` has passed, from the event loop's
    // thread only. False when this desktop has no timers; the task is then dropped unrun.
    // By value: the backends' overrides keep what they are given; only this default drops it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual bool post_after(std::chrono::milliseconds /*delay*/, std::function<void()> /*task*/) { return false; }

    // The desktop's notification service, or nullptr when this desktop has none.
    virtual Notifications* notifications() { return nullptr; }

    // Facilities of the page's platform operations. Each has a neutral answer here, so that
    // a desktop (or a test's stand-in) without one still builds; an operation that finds
    // nothing tells the page that this desktop cannot do it.
    virtual WindowDetails* window_details(std::string_view /*label*/) { return nullptr; }
    virtual ImageCodec* image_codec() { return nullptr; }
    virtual MenuPresenter* menu_presenter() { return nullptr; }
    virtual std::optional<PhysicalPosition> cursor_position() const { return std::nullopt; }
    virtual std::optional<Monitor> primary_monitor() const { return std::nullopt; }
    virtual std::optional<std::string> user_directory(UserDirectory /*directory*/) const { return std::nullopt; }
    virtual ViewControls* view_controls(std::string_view /*label*/) { return nullptr; }
    // Where the user is asked about the page's requests in the window labelled `label`.
    virtual PermissionPrompt* permission_prompt(std::string_view /*label*/) { return nullptr; }
    // The window shell's own libraries and their versions, for people reading a report.
    virtual std::string platform_version() const { return {}; }
};

}  // namespace dorvatak::desktop
