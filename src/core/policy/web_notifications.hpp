#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::policy {

// The origins whose pages may show web notifications (the standard Notification API) without
// asking: the application's own and the shell's embedded page. Every other origin is denied.
std::vector<std::string> web_notification_origins(std::string_view app_origin);

}  // namespace dorvatak::policy
