#pragma once

#include <gtk/gtk.h>

#include "platform/permissions.hpp"

namespace dorvatak::gtk {

// Asks the user about the page's requests in a dialog over the window. Each button has a
// mnemonic, so the answer is one Alt+key away.
class PermissionDialog final : public platform::PermissionPrompt {
public:
    explicit PermissionDialog(GtkWindow* parent) : parent_(parent) {}

    void ask(const platform::PermissionQuestion& question,
             std::function<void(platform::PermissionChoice)> answered) override;

private:
    GtkWindow* parent_;
};

}  // namespace dorvatak::gtk
