#pragma once

namespace dorvatak::desktop {

enum class ReloadCache { use, bypass };

// What a browser's own keys do to the page of a window: zoom, reload, the inspector, the
// find bar; and whether the window has the user's attention.
class ViewControls {
public:
    virtual ~ViewControls() = default;

    // The page's zoom level, 1.0 for 100 %.
    virtual void set_zoom(double level) = 0;
    virtual void reload(ReloadCache cache) = 0;
    virtual void show_inspector() = 0;
    virtual void open_find() = 0;

    virtual bool has_focus() const = 0;
    // Marks the window for the task bar until the user focuses it.
    virtual void request_attention() = 0;
};

}  // namespace dorvatak::desktop
