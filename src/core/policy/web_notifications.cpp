/*
 * Lists the application's origin first, then the shell's local one, as owned copies.
 */
#include "policy/web_notifications.hpp"

#include "config/app_config.hpp"

namespace dorvatak::policy {

std::vector<std::string> web_notification_origins(std::string_view app_origin) {
    return {std::string(app_origin), std::string(config::local_origin)};
}

}  // namespace dorvatak::policy
