/*
 * Hosts a web view opened by a page in a GTK window of its own. The window stays hidden until the
 * core's verdict on window_ready, which become carries out: hand the address to the browser, show
 * a plain popup, or turn into a full application window with bars and keys. Navigation, loading
 * and titles are passed on to the owning NavigationController and its core. Whichever way the
 * window closes, it goes through close, which hides it and tells the owner.
 */
#include "platform/gtk/popup_window.hpp"

#include "keys/shell_keys.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation_controller.hpp"
#include "preferences/preferences.hpp"

namespace dorvatak::gtk {

PopupWindow::PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label, GtkWindow* parent,
                         desktop::Application& app, desktop::ShellEvents& events, Shown shown)
    : owner_(owner), view_(view), label_(label), bridge_(view, label, label, app, events) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_transient_for(window_, parent);
    gtk_window_set_default_size(window_, desktop::popup_size.width, desktop::popup_size.height);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), content_);
    // Packed first from the end, so the view takes the bottom of the box and bars added later land
    // above it.
    gtk_box_pack_end(GTK_BOX(content_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_show(content_);
    signals_.emplace_back(view_, "close", &PopupWindow::on_close, this);
    signals_.emplace_back(view_, "decide-policy", &PopupWindow::on_decide_policy, this);
    signals_.emplace_back(view_, "load-changed", &PopupWindow::on_load_changed, this);
    signals_.emplace_back(view_, "create", &PopupWindow::on_create, this);
    signals_.emplace_back(view_, "notify::title", &PopupWindow::on_title_changed, this);
    signals_.emplace_back(window_, "delete-event", &PopupWindow::on_delete, this);
    // With at_once there is no ready-to-show to wait for, so the verdict is asked for here without
    // window features.
    if (shown == Shown::at_once) {
        become(owner_.navigation().window_ready({label_, std::nullopt, main_window_size(), false}));
    } else {
        // Otherwise the window waits for this signal, by which time WebKit knows the size and
        // position the page asked for.
        signals_.emplace_back(view_, "ready-to-show", &PopupWindow::on_ready_to_show, this);
    }
    update_title();
}

PopupWindow::~PopupWindow() {
    // Handlers go first, so that nothing emitted while the window is torn down reaches a
    // half-destroyed object.
    signals_.clear();
    owner_.navigation().window_closed(label_);
    // GTK itself holds a reference to a toplevel window, so it goes away only when destroyed
    // explicitly.
    gtk_widget_destroy(GTK_WIDGET(window_));
}

// Empty when there is no main window or it is hidden, so the core can tell that from a real size.
std::optional<desktop::WindowSize> PopupWindow::main_window_size() const {
    GtkWindow* main = owner_.main_gtk_window();
    if (!main || !gtk_widget_get_visible(GTK_WIDGET(main))) return std::nullopt;
    desktop::WindowSize size;
    gtk_window_get_size(main, &size.width, &size.height);
    return size;
}

void PopupWindow::on_ready_to_show(WebKitWebView* view, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    // The default size set in the constructor goes along with the page's geometry, so the core has
    // both to choose from.
    desktop::WindowSize default_size;
    gtk_window_get_default_size(self->window_, &default_size.width, &default_size.height);
    self->become(self->owner_.navigation().window_ready({
        .window_label = self->label_,
        .features =
            desktop::WindowReadyFact::Features{{geometry.x, geometry.y, geometry.width, geometry.height}, default_size},
        .main_window_size = self->main_window_size(),
        .certificate_trusted = certificate_trusted(view),
    }));
}

// Carries out the core's verdict. In the browser case the window has not been shown yet, so the
// user sees only the browser; the launcher gets the window this one is transient for as its
// parent.
void PopupWindow::become(const desktop::WindowReadyVerdict& verdict) {
    using Kind = desktop::WindowReadyVerdict::Kind;
    switch (verdict.kind) {
    case Kind::browser:
        open_with_desktop(verdict.open_in_browser, gtk_window_get_transient_for(window_));
        close();
        return;
    case Kind::popup:
        if (verdict.size) gtk_window_resize(window_, verdict.size->width, verdict.size->height);
        gtk_widget_show(GTK_WIDGET(window_));
        gtk_window_present(window_);
        return;
    case Kind::application_window: show_as_application_window(verdict); return;
    }
}

void PopupWindow::show_as_application_window(const desktop::WindowReadyVerdict& verdict) {
    // Not held above the main window, with its icon.
    gtk_window_set_transient_for(window_, nullptr);
    // Centring on the parent means nothing once there is no parent, so placement is left to the
    // window manager.
    gtk_window_set_position(window_, GTK_WIN_POS_NONE);
    if (verdict.size) gtk_window_resize(window_, verdict.size->width, verdict.size->height);
    GtkWindow* main = owner_.main_gtk_window();
    if (main) gtk_window_set_icon(window_, gtk_window_get_icon(main));
    // Until this point bar_ is null, and a plain popup keeps it so: the owner's calls that receive
    // bar_.get() must cope with null.
    bar_ = std::make_unique<ForeignOriginBarWidget>(
        [this] { webkit_web_view_load_uri(view_, owner_.navigation().back_requested(label_).c_str()); });
    find_bar_ = std::make_unique<FindBar>(view_);
    // From top to bottom the box now holds the foreign-origin bar, the find bar and the view: a
    // child packed later from the end sits further from it.
    gtk_box_pack_end(GTK_BOX(content_), find_bar_->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content_), bar_->widget(), FALSE, FALSE, 0);
    // Copied once, when the window takes this form. The zoom keys here then change this view
    // alone.
    webkit_web_view_set_zoom_level(view_, owner_.zoom_level());
    // Connected only after find_bar_ exists, because shell_key uses it without a check. Plain
    // popups never get these shell keys.
    signals_.emplace_back(window_, "key-press-event", &PopupWindow::on_key_press, this);
    signals_.emplace_back(view_, "context-menu", &PopupWindow::on_context_menu, this);
    if (verdict.bar) bar_->show(verdict.bar->bar);
    update_title();
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    gtk_window_present(window_);
}

void PopupWindow::on_close(WebKitWebView*, gpointer opaque) { static_cast<PopupWindow*>(opaque)->close(); }

// TRUE keeps GTK from destroying the window itself; that is left to the destructor.
gboolean PopupWindow::on_delete(GtkWidget*, GdkEvent*, gpointer opaque) {
    static_cast<PopupWindow*>(opaque)->close();
    return TRUE;
}

// The page, the user, a navigation decision or the browser verdict can each ask for this. closing_
// lets the first one through, so the owner hears of the closing once.
void PopupWindow::close() {
    if (closing_) return;
    closing_ = true;
    gtk_widget_hide(GTK_WIDGET(window_));
    owner_.popup_closed(this);
}

gboolean PopupWindow::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    bool close_window = false;
    const gboolean decided =
        self->owner_.decide_navigation(self->label_, view, decision, type, self->bar_.get(), close_window);
    // Closed only once the decision is made; after this only the local result is used, not self.
    if (close_window) self->close();
    return decided;
}

void PopupWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    // The bridge learns of the new document before the owner handles the same event. Other load
    // events go to the owner alone.
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        self->bridge_.document_committed(uri ? uri : "");
    }
    self->owner_.load_changed(self->label_, view, event, self->bar_.get());
    // The core's title depends on the address as well, so it is refreshed even when the new page's
    // own title has not changed.
    if (event == WEBKIT_LOAD_COMMITTED) self->update_title();
}

GtkWidget* PopupWindow::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    auto* view = self->owner_.new_window(self->label_, opener, action);
    // A null view tells WebKit that no window is opened.
    return view ? GTK_WIDGET(view) : nullptr;
}

void PopupWindow::on_title_changed(GObject*, GParamSpec*, gpointer opaque) {
    static_cast<PopupWindow*>(opaque)->update_title();
}

// The core composes the title from the page's title, the address and whether its certificate is
// trusted. Null from WebKit, as before the first load, becomes an empty string.
void PopupWindow::update_title() {
    const char* uri = webkit_web_view_get_uri(view_);
    const char* title = webkit_web_view_get_title(view_);
    const auto text =
        owner_.navigation().window_title({label_, uri ? uri : "", title ? title : "", certificate_trusted(view_)});
    gtk_window_set_title(window_, text.c_str());
}

// The same decision as in the main window: the page sees a key first where it may keep it,
// and the shell acts on what comes back unhandled.
gboolean PopupWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    const keys::Chord chord = chord_of(event);
    auto decision = keys::decide_key(chord, keys::KeyPass::arriving);
    switch (decision.verdict) {
    // FALSE leaves the key to GTK's usual handling, which also brings it to the page.
    case keys::KeyVerdict::not_ours: return FALSE;
    case keys::KeyVerdict::taken:
        if (decision.command) self->shell_key(*decision.command);
        return TRUE;
    case keys::KeyVerdict::offer_to_page: break;
    }
    // Hands the key to the focused widget by hand; TRUE means it was used there, and the shell
    // does nothing more.
    if (gtk_window_propagate_key_event(self->window_, event)) return TRUE;
    decision = keys::decide_key(chord, keys::KeyPass::left_by_page);
    if (decision.command) self->shell_key(*decision.command);
    // TRUE even without a command: the page has had this key already, and GTK's default handling
    // would deliver it a second time.
    return TRUE;
}

// Quitting goes to the owner because it concerns the whole application; the other commands act on
// this window and its view.
void PopupWindow::shell_key(keys::Command command) {
    using keys::Command;
    switch (command) {
    case Command::quit: owner_.quit_key(); return;
    case Command::toggle_fullscreen: {
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
        // Read from GDK rather than remembered, so a change made through the window manager
        // counts. A window not yet realized has no GdkWindow and counts as not fullscreen.
        const bool on = gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN);
        on ? gtk_window_unfullscreen(window_) : gtk_window_fullscreen(window_);
        return;
    }
    case Command::reload: webkit_web_view_reload(view_); return;
    case Command::reload_ignoring_cache: webkit_web_view_reload_bypass_cache(view_); return;
    case Command::inspector: webkit_web_inspector_show(webkit_web_view_get_inspector(view_)); return;
    case Command::find: find_bar_->open(); return;
    case Command::zoom_in:
        webkit_web_view_set_zoom_level(view_, preferences::zoom_in(webkit_web_view_get_zoom_level(view_)));
        return;
    case Command::zoom_out:
        webkit_web_view_set_zoom_level(view_, preferences::zoom_out(webkit_web_view_get_zoom_level(view_)));
        return;
    case Command::zoom_reset: webkit_web_view_set_zoom_level(view_, 1.0); return;
    }
}

// Only tells the owner what was under the pointer; FALSE lets WebKit go on and show its menu.
gboolean PopupWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                      gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    self->owner_.context_menu_opened(self->label_, hit);
    return FALSE;
}

}  // namespace dorvatak::gtk
