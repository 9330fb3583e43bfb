#pragma once

#include <chrono>

#include "desktop/application.hpp"
#include "liveness.hpp"

namespace dorvatak::window {

// A start with the background argument (a start at login): the application loads and the
// status icon goes up, but the window stays out of sight while a panel shows the icon, which
// is then the way to it. Without a panel it is minimized instead, so that the task bar and
// the dock still reach it. The desktop tells whether a panel shows the icon only once the
// panel has answered; a panel that never answers counts as none after `panel_wait`. Until
// the user first brings the window up, a panel that comes or goes later moves it between the
// two, so that it is never out of reach.
class BackgroundStart {
public:
    static constexpr std::chrono::milliseconds panel_wait{3000};

    // At setup, once the status icon exists; the window has not been shown.
    void begin(desktop::Application& app);
    // The desktop's facts changed: a panel may have come or gone.
    void desktop_changed(desktop::Application& app);
    // The main window came on screen: the user has it, and the start in the background is over.
    void window_shown();

private:
    enum class Stage { off, waiting, hidden, minimized, over };

    void settle(desktop::Application& app);

    Stage stage_ = Stage::off;
    Liveness alive_;
};

}  // namespace dorvatak::window
