/*
 * Decides whether a page call may go on: it classifies the page, asks the table for matching
 * grants under the lock, and then settles whether having none matters.
 */
#include "policy/gate.hpp"

#include <optional>
#include <utility>

namespace dorvatak::policy {

std::string refusal_text(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

InvocationGate::InvocationGate(AdmissionTable table) : table_(std::move(table)) {}

Result<Admission> InvocationGate::admit(std::string_view operation, CallKind kind, std::string_view window_label,
                                        std::string_view webview_label, std::string_view page_address) const {
    const PageOrigin page = classify_page(page_address);
    std::optional<std::vector<const Grant*>> grants;
    {
        const std::lock_guard lock(mutex_);
        grants = table_.check(operation, window_label, webview_label, page);
    }
    // When this is false, a shell command from a local page passes without grants, so a handler
    // may receive an empty list.
    const bool binds = kind == CallKind::other || table_.own_commands() || page.kind == PageOrigin::Kind::remote;
    if (binds && !grants) return Result<Admission>::failure(refusal_text(operation));
    return Admission{grants ? std::move(*grants) : std::vector<const Grant*>{}};
}

}  // namespace dorvatak::policy
