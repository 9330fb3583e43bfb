#pragma once

#include <set>
#include <string>
#include <vector>

#include "desktop/window.hpp"
#include "geometry.hpp"
#include "window_state/window_record.hpp"

namespace dorvatak::window_state {

// Keeps one record per window label, applies a window's saved record when the window is
// created, follows its moves and resizes, and produces the file's text at exit.
class WindowStateService {
public:
    void load(std::string_view file_text) { records_ = parse_window_records(file_text); }
    const WindowRecords& records() const { return records_; }

    // Whether a new window comes on screen now, or stays out of sight (a start in the
    // background) and shows later with the record applied.
    enum class Showing { now, later };

    // Applies the saved record of `window` (or records its present state when it has none),
    // then tracks it. `monitors` are the monitors present now.
    void window_created(desktop::Window& window, const std::vector<Monitor>& monitors, Showing showing = Showing::now);

    void window_moved(const desktop::Window& window, PhysicalPosition position);
    void window_resized(const desktop::Window& window, PhysicalSize size);

    // Refreshes the record from the live window (on a close request, at exit and for the
    // page's save). Only a window on the screen has a size and place to take.
    void refresh(const desktop::Window& window);

    std::string file_text() const { return serialize_window_records(records_); }

private:
    bool tracked(std::string_view label) const { return tracked_.find(label) != tracked_.end(); }
    // Whether `label` was still waiting for its first place; it is not any more.
    bool take_unplaced(std::string_view label);
    static void place(WindowRecord& r, PhysicalPosition position);

    WindowRecords records_;
    std::set<std::string, std::less<>> tracked_;
    std::set<std::string, std::less<>> applying_;
    // Windows made without a saved record that the window manager has not placed yet.
    std::set<std::string, std::less<>> unplaced_;
};

}  // namespace dorvatak::window_state
