/*
 * Shows a permission question as a message dialog that does not block, and reports one choice
 * through a callback. The callback lives in a heap-allocated PendingAnswer owned by the dialog's
 * response connection. A response gives the answer and destroys the dialog; the end of the
 * connection gives dismissed if nothing was answered before, then frees the PendingAnswer.
 */
#include "platform/gtk/permission_dialog.hpp"

#include <string>
#include <utility>

namespace dorvatak::gtk {

namespace {

// The dialog's one answer: given by a button, or `dismissed` when the dialog goes without
// one (Escape, the window's close button, or the window going away at exit).
struct PendingAnswer {
    std::function<void(desktop::PermissionChoice)> answered;

    void give(desktop::PermissionChoice choice) {
        // The callback is taken out before it runs, so a second call finds nothing to call. After
        // Allow, for instance, on_response gives allow, and the dismissed that on_destroyed gives
        // later has no effect.
        if (auto callback = std::exchange(answered, {})) callback(choice);
    }
};

// Only the two buttons' response ids count as an answer. Others, such as the delete event of the
// close button, become dismissed.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    pending->give(response == GTK_RESPONSE_ACCEPT   ? desktop::PermissionChoice::allow
                  : response == GTK_RESPONSE_REJECT ? desktop::PermissionChoice::deny
                                                    : desktop::PermissionChoice::dismissed);
    // Destroying the dialog drops the connection that owns pending, so pending must not be used
    // after this.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when GLib lets go of the response connection, however the dialog went. It is the only place
// that deletes the PendingAnswer.
void on_destroyed(gpointer data, GClosure*) {
    auto* pending = static_cast<PendingAnswer*>(data);
    pending->give(desktop::PermissionChoice::dismissed);
    delete pending;
}

}  // namespace

void PermissionDialog::ask(const desktop::PermissionQuestion& question,
                           std::function<void(desktop::PermissionChoice)> answered) {
    // The texts go in through "%s", so a percent sign in them is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", question.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", question.detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
    // The leading underscore makes the label's first letter its mnemonic: a label "Deny" answers
    // to Alt+D.
    gtk_dialog_add_button(GTK_DIALOG(dialog), ("_" + question.deny_label).c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), ("_" + question.allow_label).c_str(), GTK_RESPONSE_ACCEPT);
    // Any value of focused other than allow puts the focus on the deny button, so Enter grants
    // only where the question asks for it.
    const gint focused =
        question.focused == desktop::PermissionChoice::allow ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_REJECT;
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), focused));
    // Ownership of the PendingAnswer passes to the connection here, with on_destroyed as its
    // release.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new PendingAnswer{std::move(answered)},
                          on_destroyed, GConnectFlags(0));
    // Returns without waiting for the user; the answer arrives later from the main loop.
    gtk_widget_show(dialog);
}

}  // namespace dorvatak::gtk
