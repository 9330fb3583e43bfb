#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geometry.hpp"

namespace dorvatak::desktop {

// One top-level window with its web view, as the core sees it. Requests are carried out
// by the event loop in the order they are made; a request that cannot be carried out is
// dropped, which is what every caller in the shell wants. Queries answer from the live
// window at the moment of the call, or nothing when the window system cannot tell.
class Window {
public:
    virtual ~Window() = default;

    virtual std::string_view label() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // Gives the window the focus for the launch that `launch_token` names (a desktop
    // startup id), and tells the desktop that this launch is complete, so that its launch
    // feedback ends and focus-stealing prevention sees the user's own request.
    virtual void focus_for_launch(std::string_view launch_token) = 0;
    virtual void minimize() = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void set_maximized(bool on) = 0;
    virtual void set_decorations(bool on) = 0;
    virtual void set_always_on_top(bool on) = 0;
    virtual void set_min_content_size(std::optional<LogicalSize> size) = 0;
    virtual void set_content_size(LogicalSize size) = 0;
    virtual void set_content_size(PhysicalSize size) = 0;
    virtual void set_outer_position(PhysicalPosition position) = 0;
    virtual void center() = 0;

    // Exact to the pixel, also where the desktop is scaled: the top-left corner of the frame
    // in desktop coordinates, and the size of the content.
    virtual std::optional<PhysicalPosition> outer_position() const = 0;
    virtual std::optional<PhysicalSize> inner_size() const = 0;
    virtual std::optional<Monitor> current_monitor() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_decorated() const = 0;
};

}  // namespace dorvatak::desktop
