#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "policy/admission.hpp"
#include "result.hpp"

namespace dorvatak::policy {

// An admitted invocation carries the grants that admitted it on to its handler.
struct Admission {
    std::vector<const Grant*> grants;
};

// What the registry of page calls says a name is. The shell's own commands are checked on
// remote pages, and on local ones too when the shell has a catalogue of its own; every other
// name, a platform operation or one that nothing answers, is checked on every page.
enum class CallKind { shell_command, other };

// "Command <name> not allowed by ACL", with the name exactly as the page sent it.
std::string refusal_text(std::string_view operation);

// The page bridge's gate: every invocation passes here before any handler sees it. The table
// is shared by all web views; the lock is held for the admission check alone.
class InvocationGate {
public:
    explicit InvocationGate(AdmissionTable table);

    // Admits the invocation, or fails with the refusal text that the page's call is rejected
    // with. `page_address` is the address of the page loaded in the invoking web view.
    Result<Admission> admit(std::string_view operation, CallKind kind, std::string_view window_label,
                            std::string_view webview_label, std::string_view page_address) const;

    const AdmissionTable& table() const { return table_; }

private:
    AdmissionTable table_;
    mutable std::mutex mutex_;
};

}  // namespace dorvatak::policy
