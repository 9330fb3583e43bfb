/*
 * Puts notifications up under chosen ids and turns a pressed button back into the type and action
 * it was shown with. Each show first asks the desktop what is on the screen, forgets the buttons
 * of notifications that went, picks an id and records the new buttons before the desktop shows
 * them. `action_pressed` reads only that record, so registering other action types later does not
 * change what a press reports.
 */
#include "notifications/notification_center.hpp"

#include <algorithm>
#include <set>

namespace dorvatak::notifications {

namespace {

// Servers that cannot show buttons say so by leaving "actions" out of their capabilities;
// the notification then goes up without them rather than with buttons nobody sees.
bool server_shows_buttons(desktop::Application& app) {
    const auto facts = app.facts();
    if (!facts.notification_server) return false;
    const auto& capabilities = facts.notification_server->capabilities;
    return std::find(capabilities.begin(), capabilities.end(), "actions") != capabilities.end();
}

}  // namespace

std::set<std::int64_t> NotificationCenter::on_screen(desktop::Application& app) {
    std::set<std::int64_t> shown;
    for (const auto& notification : app.notifications().active()) shown.insert(notification.id);
    std::erase_if(buttons_, [&](const auto& entry) { return !shown.contains(entry.first); });
    return shown;
}

std::int64_t NotificationCenter::fresh_id(desktop::Application& app) {
    const auto shown = on_screen(app);
    return ids_.choose(std::nullopt, [&](std::int64_t id) { return shown.contains(id); });
}

std::optional<std::int64_t> NotificationCenter::show(desktop::Application& app, desktop::NotificationContent content,
                                                     std::optional<std::int64_t> id, const ActionType* action_type) {
    const auto shown = on_screen(app);
    const std::int64_t chosen = ids_.choose(id, [&](std::int64_t candidate) { return shown.contains(candidate); });
    // Buttons come only from `action_type`; any the caller left in `content` are dropped.
    content.buttons.clear();
    // An id asked for again may still have buttons from its earlier showing; a replacement without
    // buttons would otherwise still answer to them.
    buttons_.erase(chosen);
    if (action_type && !action_type->actions.empty() && server_shows_buttons(app)) {
        for (const Action& action : action_type->actions) content.buttons.push_back({action.id, action.title});
        // The actions are copied because the page may replace its action types while this
        // notification is still up.
        buttons_[chosen] = {action_type->id, action_type->actions};
    }
    if (!app.notifications().show(content, chosen)) {
        // Nothing went up, so no buttons may stay on record under this id.
        buttons_.erase(chosen);
        return std::nullopt;
    }
    return chosen;
}

std::optional<ActionVerdict> NotificationCenter::action_pressed(std::int64_t id, std::string_view action_id) const {
    const auto it = buttons_.find(id);
    if (it == buttons_.end()) return std::nullopt;
    const auto& actions = it->second.actions;
    const auto action =
        std::find_if(actions.begin(), actions.end(), [&](const Action& a) { return a.id == action_id; });
    if (action == actions.end()) return std::nullopt;
    return ActionVerdict{Json{{"id", id}, {"actionTypeId", it->second.type_id}, {"actionId", action->id}},
                         action->foreground};
}

}  // namespace dorvatak::notifications
