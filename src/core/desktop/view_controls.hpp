#pragma once

#include "desktop/desktop_facts.hpp"

namespace dorvatak::desktop {

enum class ReloadCache { use, bypass };

// How hard the engine may throttle the timers of a page that is out of sight: its usual
// throttling, or the strong one that stretches them further the longer they run.
enum class TimerThrottling { usual, strong };

// What a browser's own keys do to the page of a window: zoom, reload, the inspector, the
// find bar; the colour scheme the page and the window's own bars are drawn in; and whether the
// window has the user's attention.
class ViewControls {
public:
    virtual ~ViewControls() = default;

    // The page's zoom level, 1.0 for 100 %.
    virtual void set_zoom(double level) = 0;
    virtual void reload(ReloadCache cache) = 0;
    virtual void show_inspector() = 0;
    virtual void open_find() = 0;
    virtual void set_timer_throttling(TimerThrottling throttling) = 0;
    // The page's `prefers-color-scheme` and the window's own bars and dialogs follow it at
    // once, without a reload.
    virtual void set_color_scheme(ColorScheme scheme) = 0;

    virtual bool has_focus() const = 0;
    // Marks the window for the task bar until the user focuses it.
    virtual void request_attention() = 0;
};

}  // namespace dorvatak::desktop
