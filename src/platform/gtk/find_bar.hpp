#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "find/find_position.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The bar above the page that Ctrl+F opens: an incremental search through the engine's find
// controller, Enter and Shift+Enter for the next and previous match, "3 / 12" beside the
// entry; Escape closes it and gives the keyboard back to the page.
class FindBar {
public:
    explicit FindBar(WebKitWebView* view);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    GtkWidget* widget() const { return bar_; }
    void open();

private:
    static void on_search_changed(GtkSearchEntry*, gpointer self);
    static void on_activate(GtkEntry*, gpointer self);
    static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_next_match(GtkSearchEntry*, gpointer self);
    static void on_previous_match(GtkSearchEntry*, gpointer self);
    static void on_counted(WebKitFindController*, guint count, gpointer self);
    static void on_failed(WebKitFindController*, gpointer self);
    static void on_search_mode(GObject*, GParamSpec*, gpointer self);
    void step(bool forward);
    void show_position();

    WebKitWebView* view_;
    WebKitFindController* controller_;
    GtkWidget* bar_;
    GtkWidget* entry_;
    GtkWidget* position_label_;
    find::FindPosition position_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
