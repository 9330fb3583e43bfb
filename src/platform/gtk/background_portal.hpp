#pragma once

#include <functional>
#include <string>
#include <vector>

#include "result.hpp"

namespace dorvatak::gtk {

// Asks the desktop's background portal (org.freedesktop.portal.Background) to start the
// shell at login with `command_line`, or no longer; `done` runs once on the loop's thread
// with the portal's answer, or with the reason it gave none.
void request_background(bool autostart, const std::vector<std::string>& command_line, const std::string& reason,
                        std::function<void(Result<Unit>)> done);

}  // namespace dorvatak::gtk
