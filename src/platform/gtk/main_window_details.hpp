#pragma once

#include "desktop/window_details.hpp"
#include "platform/gtk/main_window.hpp"

namespace dorvatak::gtk {

// The details of a MainWindow, read from GTK and GDK each time they are asked for.
class MainWindowDetails final : public desktop::WindowDetails {
public:
    explicit MainWindowDetails(MainWindow& window) : window_(window) {}
    const MainWindow& window() const { return window_; }

    std::optional<PhysicalPosition> inner_position() const override;
    std::optional<PhysicalSize> outer_size() const override;
    double scale_factor() const override { return window_.scale_factor(); }
    bool is_focused() const override;
    bool is_resizable() const override;
    bool is_minimizable() const override;
    bool is_maximizable() const override;
    bool is_closable() const override;
    bool is_enabled() const override;
    bool is_always_on_top() const override;
    std::string title() const override;
    desktop::Theme theme() const override;

    void start_dragging() override;
    void minimize() override;
    void edit(desktop::EditCommand command) override;

    std::optional<PhysicalPosition> webview_position() const override;
    std::optional<PhysicalSize> webview_size() const override;
    void toggle_devtools() override;

private:
    MainWindow& window_;
};

// The frame's place and the content's size of a window on the screen, in desktop pixels from
// the X server, exact also where the desktop is scaled; nothing while the window is not shown
// or the display is not X11.
std::optional<PhysicalPosition> exact_frame_position(GtkWindow* window);
std::optional<PhysicalSize> exact_content_size(GtkWindow* window);

}  // namespace dorvatak::gtk
