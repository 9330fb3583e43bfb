/*
 * Runs an incremental page search from a GTK search bar. A change of the entry's text starts a
 * search and a separate count in the engine; the count comes back by signal and sets position_,
 * which step then moves in parallel with the engine's own selection. Closing the bar ends in
 * on_search_mode, which stops the search and returns the focus to the page.
 */
#include "platform/gtk/find_bar.hpp"

namespace dorvatak::gtk {

namespace {

constexpr guint32 find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      controller_(webkit_web_view_get_find_controller(view)),
      bar_(gtk_search_bar_new()),
      entry_(gtk_search_entry_new()),
      position_label_(gtk_label_new("")) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
    gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), position_label_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(bar_), row);
    // The entry sits inside row and is not the bar's direct child, so the bar has to be told which
    // entry is its own.
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
    // Hidden while closed: a closed bar would still ask for its width, and a compact window
    // must be able to be narrower than the entry.
    gtk_widget_show_all(row);

    signals_.emplace_back(entry_, "search-changed", &FindBar::on_search_changed, this);
    signals_.emplace_back(entry_, "activate", &FindBar::on_activate, this);
    signals_.emplace_back(entry_, "key-press-event", &FindBar::on_entry_key, this);
    signals_.emplace_back(entry_, "next-match", &FindBar::on_next_match, this);
    signals_.emplace_back(entry_, "previous-match", &FindBar::on_previous_match, this);
    signals_.emplace_back(controller_, "counted-matches", &FindBar::on_counted, this);
    signals_.emplace_back(controller_, "failed-to-find-text", &FindBar::on_failed, this);
    signals_.emplace_back(bar_, "notify::search-mode-enabled", &FindBar::on_search_mode, this);
}

FindBar::~FindBar() { signals_.clear(); }

void FindBar::open() {
    gtk_widget_show(bar_);
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
    gtk_widget_grab_focus(entry_);
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::on_search_changed(GtkSearchEntry*, gpointer opaque) {
    auto* self = static_cast<FindBar*>(opaque);
    const char* text = gtk_entry_get_text(GTK_ENTRY(self->entry_));
    // An emptied entry ends the search, and the count of 0 makes step do nothing until new text is
    // counted.
    if (!text || !*text) {
        webkit_find_controller_search_finish(self->controller_);
        self->position_.searched(0);
        gtk_label_set_text(GTK_LABEL(self->position_label_), "");
        return;
    }
    webkit_find_controller_search(self->controller_, text, find_options, G_MAXUINT);
    // Counting is a request of its own, answered later in on_counted. It uses the same options and
    // limit as the search, so that the total fits the matches being stepped through.
    webkit_find_controller_count_matches(self->controller_, text, find_options, G_MAXUINT);
}

void FindBar::on_activate(GtkEntry*, gpointer opaque) { static_cast<FindBar*>(opaque)->step(true); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer opaque) {
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    // Plain Enter is passed on and reaches step through the entry's "activate" signal; Shift+Enter
    // is used up here.
    if (!enter || !(event->state & GDK_SHIFT_MASK)) return FALSE;
    static_cast<FindBar*>(opaque)->step(false);
    return TRUE;
}

void FindBar::on_next_match(GtkSearchEntry*, gpointer opaque) { static_cast<FindBar*>(opaque)->step(true); }
void FindBar::on_previous_match(GtkSearchEntry*, gpointer opaque) { static_cast<FindBar*>(opaque)->step(false); }

void FindBar::step(bool forward) {
    // The controller reports a total but not which match is current, so position_ has to move with
    // each call to it. While the count is 0, neither moves.
    if (position_.count() == 0) return;
    if (forward) {
        webkit_find_controller_search_next(controller_);
        position_.next();
    } else {
        webkit_find_controller_search_previous(controller_);
        position_.previous();
    }
    show_position();
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer opaque) {
    auto* self = static_cast<FindBar*>(opaque);
    self->position_.searched(count);
    self->show_position();
}

void FindBar::on_failed(WebKitFindController*, gpointer opaque) {
    auto* self = static_cast<FindBar*>(opaque);
    self->position_.searched(0);
    self->show_position();
}

void FindBar::show_position() { gtk_label_set_text(GTK_LABEL(position_label_), position_.label().c_str()); }

void FindBar::on_search_mode(GObject*, GParamSpec*, gpointer opaque) {
    auto* self = static_cast<FindBar*>(opaque);
    // The property also changes on opening, which needs nothing here.
    if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_))) return;
    webkit_find_controller_search_finish(self->controller_);
    gtk_widget_hide(self->bar_);
    gtk_widget_grab_focus(GTK_WIDGET(self->view_));
}

}  // namespace dorvatak::gtk
