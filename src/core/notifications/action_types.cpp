/*
 * Checks a page's sets of notification buttons against size limits and repeated ids, then keeps
 * them by id for lookup. `check` changes nothing and stops at the first fault, which names the
 * argument key and carries a filled-in reason. `replace` checks nothing itself and relies on a set
 * that passed; `find` serves that set until the next `replace`.
 */
#include "notifications/action_types.hpp"

#include <set>

#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::notifications {

namespace {

std::string quoted(std::string_view id) { return "\"" + std::string(id) + "\""; }

// Code points, as a button shows characters; the text is valid UTF-8 by the time it is here.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each code point
        // once, so "é" (bytes C3 A9) counts 1, not 2.
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
    }
    return count;
}

ActionTypesFault fault(std::string key, text::Failure failure, std::initializer_list<std::string_view> parts) {
    return {std::move(key), text::filled_text(text::failure_text(failure), parts)};
}

}  // namespace

std::optional<ActionTypesFault> ActionTypes::check(const std::vector<ActionType>& types) {
    using text::Failure;
    if (types.size() > max_action_types) {
        return fault("types", Failure::notification_action_types_too_many, {std::to_string(max_action_types)});
    }
    // Holds views into `types`, which outlives the set, so no id is copied.
    std::set<std::string_view> type_ids;
    for (const ActionType& type : types) {
        if (!type_ids.insert(type.id).second) {
            return fault("id", Failure::notification_action_type_repeated, {quoted(type.id)});
        }
        if (type.actions.size() > max_actions_per_type) {
            return fault("actions", Failure::notification_actions_too_many,
                         {quoted(type.id), std::to_string(max_actions_per_type)});
        }
        // Starts empty for each type: two types may both have a "reply" action, but one type may
        // not have it twice.
        std::set<std::string_view> action_ids;
        for (const Action& action : type.actions) {
            // The server reports a click on the notification itself under this key: a button
            // of the same id could not be told from it.
            if (action.id == body_click_action) {
                return fault("id", Failure::notification_action_id_reserved, {quoted(action.id)});
            }
            if (!action_ids.insert(action.id).second) {
                return fault("id", Failure::notification_action_repeated, {quoted(action.id)});
            }
            if (characters(action.title) > max_action_title_characters) {
                return fault("title", Failure::notification_action_title_too_long,
                             {quoted(action.id), std::to_string(max_action_title_characters)});
            }
        }
    }
    return std::nullopt;
}

void ActionTypes::replace(std::vector<ActionType> types) {
    types_.clear();
    for (ActionType& type : types) {
        // Copied before the type is moved into the map, since the move takes its id along.
        std::string id = type.id;
        types_.emplace(std::move(id), std::move(type));
    }
}

// The pointer leads into the map, so the next `replace` leaves it dangling.
const ActionType* ActionTypes::find(const std::string& id) const {
    const auto it = types_.find(id);
    return it == types_.end() ? nullptr : &it->second;
}

}  // namespace dorvatak::notifications
