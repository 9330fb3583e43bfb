#pragma once

#include <optional>
#include <string>

#include "geometry.hpp"

namespace dorvatak::desktop {

enum class Theme { light, dark };

enum class EditCommand { undo, redo, cut, copy, paste, select_all };

// What the page's window and web view operations need of a window beyond desktop::Window:
// more facts, answered from the live window in physical pixels, and the few requests that
// only the user's own gestures or menu choices make. The frame's place and the content's size
// are desktop::Window's to answer.
class WindowDetails {
public:
    virtual ~WindowDetails() = default;

    // Exact to the pixel, also where the desktop is scaled: the top-left corner of the
    // content in desktop coordinates, and the size of the content with its frame.
    virtual std::optional<PhysicalPosition> inner_position() const = 0;
    virtual std::optional<PhysicalSize> outer_size() const = 0;
    virtual double scale_factor() const = 0;
    virtual bool is_focused() const = 0;
    virtual bool is_resizable() const = 0;
    virtual bool is_minimizable() const = 0;
    virtual bool is_maximizable() const = 0;
    virtual bool is_closable() const = 0;
    // Whether the window takes input at all.
    virtual bool is_enabled() const = 0;
    virtual bool is_always_on_top() const = 0;
    virtual std::string title() const = 0;
    virtual Theme theme() const = 0;

    // The window follows the pointer while the mouse button that is down now stays down;
    // nothing happens when no button is down.
    virtual void start_dragging() = 0;
    virtual void minimize() = 0;
    // An editing command for the focused element of the web view.
    virtual void edit(EditCommand command) = 0;

    // The web view inside the window: its place relative to the content's top-left corner
    // (a menu bar pushes it down) and its size.
    virtual std::optional<PhysicalPosition> webview_position() const = 0;
    virtual std::optional<PhysicalSize> webview_size() const = 0;
    // Opens the web inspector, or closes it when it is open.
    virtual void toggle_devtools() = 0;
};

}  // namespace dorvatak::desktop
