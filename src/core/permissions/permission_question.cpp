#include "core/permissions/permission_question.hpp"

#include <string>

namespace dorvatak::permissions {

platform::PermissionQuestion question_for(std::string_view origin, const std::vector<Kind>& kinds) {
    std::string asked;
    for (const Kind kind : kinds) {
        if (!asked.empty()) asked += ", ";
        asked += spoken_name(kind);
    }
    platform::PermissionQuestion question;
    question.title = "İzin isteği";
    question.message = std::string(origin) + " izin istiyor: " + asked;
    question.detail = "Yanıtınız hatırlanır; tercihler dosyası silinene kadar bir daha sorulmaz.";
    question.allow_label = allow_label;
    question.deny_label = deny_label;
    return question;
}

}  // namespace dorvatak::permissions
