#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "navigation/app_scope.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Gives the engine's context menu of a web view the items the core keeps, and adds the
// shell's own ("open the link in the browser"). A page that handles `contextmenu` itself
// keeps it: the engine then asks for no menu at all.
class PageContextMenu {
public:
    PageContextMenu(WebKitWebView* view, const navigation::AppScope& scope, GtkWindow* parent);

private:
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                    gpointer self);
    static void on_open_in_browser(GSimpleAction*, GVariant* address, gpointer self);

    const navigation::AppScope& scope_;
    GtkWindow* parent_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
