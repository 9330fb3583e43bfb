/*
 * Builds the permission dialog's content from localizable texts, the asking origin and the spoken
 * names of the requested kinds.
 */
#include "permissions/permission_question.hpp"

#include <string>

#include "text/texts.hpp"

namespace dorvatak::permissions {

desktop::PermissionQuestion question_for(std::string_view origin, const std::vector<Kind>& kinds) {
    std::string asked;
    for (const Kind kind : kinds) {
        // The separator goes in before each name but the first, so two kinds give name, separator,
        // name, in the order of the list.
        if (!asked.empty()) asked += text::text(text::Key::permission_list_separator);
        asked += spoken_name(kind);
    }
    desktop::PermissionQuestion question;
    question.title = text::text(text::Key::permission_title);
    // The origin comes first and the joined names second; the message text has to match that
    // order.
    question.message = text::filled(text::Key::permission_message, {origin, asked});
    question.detail = text::text(text::Key::permission_detail);
    question.allow_label = text::text(text::Key::permission_allow);
    question.deny_label = text::text(text::Key::permission_deny);
    // Nothing is granted by accident.
    question.focused = desktop::PermissionChoice::deny;
    return question;
}

}  // namespace dorvatak::permissions
