/*
 * Handles WebKit's context-menu signal by editing the menu the engine proposes. The handler first
 * notes the link under the pointer, then drops the items that context_menu::keeps refuses, and may
 * prepend one item of the shell's own. Separators are tidied last, because both earlier steps
 * change which items stand next to each other. Choosing the shell's item comes back later through
 * on_open_in_browser, with the link carried as the action's parameter.
 */
#include "platform/gtk/page_context_menu.hpp"

#include <string>

#include "context_menu/page_context_menu.hpp"
#include "platform/gtk/desktop_launcher.hpp"

namespace dorvatak::gtk {

namespace {

using context_menu::Action;

// Translates WebKit's stock actions into the core's own, so that keeps needs no WebKit types.
// Video and audio share one action each for opening and downloading. Whatever has no case here,
// separators and custom items among them, becomes Action::other and is still judged by keeps.
Action action_of(WebKitContextMenuItem* item) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return Action::open_link;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return Action::open_link_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return Action::download_link;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return Action::copy_link;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return Action::open_image_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return Action::download_image;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return Action::copy_image;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return Action::copy_image_address;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return Action::open_frame_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return Action::open_media_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return Action::download_media;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return Action::go_back;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return Action::go_forward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return Action::stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return Action::reload;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return Action::inspect_element;
    default: return Action::other;
    }
}

// Separators that no longer stand between two items: at either end, or after another.
void tidy_separators(WebKitContextMenu* menu) {
    // Tells whether the item kept just before is a real one. It starts false so that a leading
    // separator goes too. For separator, Copy, separator, separator, Reload, separator, the loop
    // leaves Copy, separator, Reload, separator.
    bool after_item = false;
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
        if (webkit_context_menu_item_is_separator(item) && !after_item) {
            webkit_context_menu_remove(menu, item);
            // No step forward after a removal: the next item has moved into position i.
            continue;
        }
        after_item = !webkit_context_menu_item_is_separator(item);
        ++i;
    }
    // The loop sees no further than the current item, so one separator can remain at the end.
    // There is never more than one, since doubles are already gone.
    const guint count = webkit_context_menu_get_n_items(menu);
    if (count > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
    }
}

}  // namespace

PageContextMenu::PageContextMenu(WebKitWebView* view, const navigation::AppScope& scope, GtkWindow* parent)
    : scope_(scope), parent_(parent) {
    signals_.emplace_back(view, "context-menu", &PageContextMenu::on_context_menu, this);
}

gboolean PageContextMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                          gpointer opaque) {
    auto* self = static_cast<PageContextMenu*>(opaque);
    context_menu::Target target;
    // Off a link, target.link keeps its initial value, and keeps and offers_open_in_browser decide
    // on that.
    if (webkit_hit_test_result_context_is_link(hit)) {
        const char* link = webkit_hit_test_result_get_link_uri(hit);
        target.link = link ? link : "";
    }
    // The count is read again on each pass because removals shrink the menu, and i advances only
    // past an item that stays.
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
        if (context_menu::keeps(action_of(item), target, self->scope_)) {
            ++i;
        } else {
            webkit_context_menu_remove(menu, item);
        }
    }
    // Done after the filtering, so that the shell's own item is not itself put to keeps.
    if (context_menu::offers_open_in_browser(target)) {
        const auto action =
            GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("open-link-in-browser", G_VARIANT_TYPE_STRING));
        // The action lives as long as the menu's item that holds it.
        g_signal_connect(action.get(), "activate", G_CALLBACK(&PageContextMenu::on_open_in_browser), self);
        // The label goes into a std::string because the call below needs null-terminated text.
        const std::string label(context_menu::open_in_browser_label());
        webkit_context_menu_prepend(
            menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label.c_str(),
                                                            g_variant_new_string(target.link.c_str())));
    }
    // Has to follow the prepend: a separator now first in the menu would be dropped, but below the
    // shell's item it divides two items and stays.
    tidy_separators(menu);
    // With nothing left there is no menu at all, rather than an empty one.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// The address is the string bound to the menu item when it was built, so it is the link that was
// under the pointer when the menu opened. An activation without a string parameter does nothing.
void PageContextMenu::on_open_in_browser(GSimpleAction*, GVariant* address, gpointer opaque) {
    auto* self = static_cast<PageContextMenu*>(opaque);
    if (!address || !g_variant_is_of_type(address, G_VARIANT_TYPE_STRING)) return;
    open_with_desktop(g_variant_get_string(address, nullptr), self->parent_);
}

}  // namespace dorvatak::gtk
