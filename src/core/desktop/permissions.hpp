#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "permissions/permission_kind.hpp"
#include "permissions/permission_state.hpp"

namespace dorvatak::desktop {

// A request of the page's that the engine holds until it is answered. Destroying one that
// was never answered denies it, so that no request is left hanging in the engine.
class PendingPermission {
public:
    virtual ~PendingPermission() = default;
    virtual void allow() = 0;
    virtual void deny() = 0;
};

// The page of a web view asked for something only the user may grant.
struct PermissionRequest {
    // The top-level document of the web view that asks, as the engine reports it. Requests
    // from frames inside a page never reach the shell: the web process refuses them.
    std::string document_address;
    // What capture, location or clipboard access the request needs, all at once.
    std::vector<permissions::Kind> kinds;
    // The request is only for the names of the capture devices, which follows from what the
    // user granted and is never asked.
    bool device_names = false;
    std::unique_ptr<PendingPermission> pending;
};

enum class PermissionChoice { allow, deny, dismissed };

// The texts of a question to the user, in the user's language.
struct PermissionQuestion {
    std::string title;
    std::string message;
    std::string detail;
    std::string allow_label;
    std::string deny_label;
    // The answer a stray Enter gives: the button that has the focus when the dialog opens.
    PermissionChoice focused = PermissionChoice::deny;
};

// Asks the user in a dialog over a window.
class PermissionPrompt {
public:
    virtual ~PermissionPrompt() = default;
    // Shows the question; `answered` runs once, on the event loop's thread, with the user's
    // choice, or with `dismissed` when the dialog went without one (closed, or the window
    // went away).
    virtual void ask(const PermissionQuestion& question, std::function<void(PermissionChoice)> answered) = 0;
};

}  // namespace dorvatak::desktop
