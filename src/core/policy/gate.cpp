#include "core/policy/gate.hpp"

#include <optional>
#include <utility>

namespace dorvatak::policy {

namespace {

// Platform operations are named "<group>.<operation>"; the shell's own commands have no dot.
bool is_platform_operation(std::string_view operation) { return operation.find('.') != std::string_view::npos; }

}  // namespace

std::string refusal_text(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

InvocationGate::InvocationGate(AdmissionTable table) : table_(std::move(table)) {}

Result<Admission> InvocationGate::admit(std::string_view operation, std::string_view window_label,
                                        std::string_view webview_label, std::string_view page_address) const {
    const PageOrigin page = classify_page(page_address);
    std::optional<std::vector<const Grant*>> grants;
    {
        const std::lock_guard lock(mutex_);
        grants = table_.check(operation, window_label, webview_label, page);
    }
    // Platform operations are always checked; the shell's commands are checked on remote
    // pages, and on local ones too when the shell has a catalogue of its own.
    const bool binds = is_platform_operation(operation) || table_.own_commands() ||
                       page.kind == PageOrigin::Kind::remote;
    if (binds && !grants) return Result<Admission>::failure(refusal_text(operation));
    return Admission{grants ? std::move(*grants) : std::vector<const Grant*>{}};
}

}  // namespace dorvatak::policy
