#pragma once

#include <gtk/gtk.h>

#include "desktop/permissions.hpp"

namespace dorvatak::gtk {

// Asks the user about the page's requests in a dialog over the window. Each button has a
// mnemonic, so the answer is one Alt+key away.
class PermissionDialog final : public desktop::PermissionPrompt {
public:
    explicit PermissionDialog(GtkWindow* parent) : parent_(parent) {}

    void ask(const desktop::PermissionQuestion& question,
             std::function<void(desktop::PermissionChoice)> answered) override;

private:
    GtkWindow* parent_;
};

}  // namespace dorvatak::gtk
