/*
 * Turns menu models into GTK widgets for a window's menu bar and for pop-up menus. Both go through
 * fill_menu_shell, which makes the top items and the first level of submenus; deeper levels are
 * made when the menu above them is shown. Widgets and accelerators hold their items weakly, so the
 * presenter keeps the model for as long as the menu is in use. One pop-up and one bar exist at a
 * time: a new one first tears down the old. Choices travel through MenuItemBinding to the main
 * loop, not straight from the GTK signal.
 */
#include "platform/gtk/menu_presenter.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gtk/global_shortcut.hpp"
#include "platform/gtk/menu_item_binding.hpp"
#include "platform/gtk/pixbuf.hpp"
#include "text/failure_texts.hpp"

namespace dorvatak::gtk {

namespace {

using resources::MenuItem;
using resources::MenuItemKind;
using Activated = desktop::MenuPresenter::Activated;

Result<Unit> menu_failure(text::Failure failure) {
    return Result<Unit>::failure(std::string(text::failure_text(failure)));
}

// Menu icons are drawn at GTK's menu icon size.
constexpr int menu_icon_size = 16;

void on_item_activate(GtkMenuItem*, gpointer binding) { static_cast<const MenuItemBinding*>(binding)->activate(); }

// Fits the image into a square of menu_icon_size times the scale, keeping its proportions; smaller
// images are enlarged. At scale 2 the side is 32, so a 64 by 32 image gets the factor 0.5 and
// becomes 32 by 16. The lower bound of 1 matters for very flat images: 1000 by 10 at scale 1 has
// the factor 0.016, and its height of 0.16 would round to 0.
GObjectPtr<GdkPixbuf> icon_pixbuf(const resources::RgbaImage& image, int scale) {
    const auto full = pixbuf_from_rgba(image.rgba, image.width, image.height);
    if (!full) return {};
    const int side = menu_icon_size * scale;
    const double factor = double(side) / double(std::max(image.width, image.height));
    const int width = std::max(1, static_cast<int>(std::lround(image.width * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height * factor)));
    return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(full.get(), width, height, GDK_INTERP_BILINEAR));
}

struct KeyCombination {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
};

// Gives nothing when the key has no symbol name or GDK does not know that name, for which it
// answers VoidSymbol. Callers then go without the accelerator and keep the item.
std::optional<KeyCombination> key_combination(const resources::Accelerator& accelerator) {
    const auto symbol = key_symbol_name(accelerator.key);
    if (!symbol) return std::nullopt;
    const guint key = gdk_keyval_from_name(std::string(*symbol).c_str());
    if (key == GDK_KEY_VoidSymbol || key == 0) return std::nullopt;
    int modifiers = 0;
    if (accelerator.control) modifiers |= GDK_CONTROL_MASK;
    if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
    if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
    if (accelerator.super) modifiers |= GDK_SUPER_MASK;
    return KeyCombination{key, GdkModifierType(modifiers)};
}

GtkWidget* item_widget(const MenuItem& item, GtkWidget* menu_widget) {
    const int scale = std::max(1, gtk_widget_get_scale_factor(menu_widget));
    if (item.kind() == MenuItemKind::check) {
        GtkWidget* widget = gtk_check_menu_item_new_with_label(item.text().c_str());
        // Setting a check item active makes GTK emit "activate". The caller connects its handler
        // only after this function returns, so the initial check mark is not reported as a choice.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked());
        return widget;
    }
    // An icon item without an image falls through to the plain label at the end.
    if (item.kind() == MenuItemKind::icon && item.icon()) {
        GtkWidget* widget = gtk_menu_item_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        auto pixbuf = icon_pixbuf(*item.icon(), scale);
        // The surface carries the scale with it, so a pixbuf 32 pixels wide at scale 2 takes up 16
        // units in the menu and stays sharp. The image widget holds its own reference, which lets
        // this one go at the end of the block.
        const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), scale, nullptr), &cairo_surface_destroy);
        GtkWidget* image = gtk_image_new_from_surface(surface.get());
        GtkWidget* label = gtk_accel_label_new(item.text().c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
        gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(widget), box);
        return widget;
    }
    return gtk_menu_item_new_with_label(item.text().c_str());
}

// The label that shows an item's text and accelerator, wherever the item put it.
GtkAccelLabel* accel_label(GtkWidget* item) {
    // Check and plain items have the label as their direct child; icon items have a box with the
    // image before the label.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_ACCEL_LABEL(child)) return GTK_ACCEL_LABEL(child);
    if (GTK_IS_BOX(child)) {
        const GListPtr children(gtk_container_get_children(GTK_CONTAINER(child)));
        for (GList* l = children.get(); l; l = l->next) {
            if (GTK_IS_ACCEL_LABEL(l->data)) return GTK_ACCEL_LABEL(l->data);
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

namespace {

// What a menu's widgets need from the shell: where choices go, and for how long.
struct MenuContext {
    std::shared_ptr<const Activated> activated;
    // Expires when the menu's owner goes, after which a choice still waiting in the main loop is
    // dropped.
    std::weak_ptr<const bool> alive;
};

// The submenu whose widgets a GtkMenu shows once they are made.
struct PendingSubmenu {
    // Weak, because the model may be gone before the submenu is ever shown; the submenu then stays
    // empty.
    std::weak_ptr<const resources::MenuNode> node;
    MenuContext context;
    bool filled = false;
};

constexpr const char* pending_key = "dorvatak-pending-submenu";

// Declared ahead because the calls form a circle: fill_items connects the "show" handler, which
// leads through fill_listed_submenus and fill_submenu back to fill_items.
void fill_items(GtkMenuShell* shell, const resources::MenuNode& node, const MenuContext& context);

// Makes the widgets of the submenu that `menu` stands for, once.
void fill_submenu(GtkWidget* menu) {
    auto* pending = static_cast<PendingSubmenu*>(g_object_get_data(G_OBJECT(menu), pending_key));
    if (!pending || pending->filled) return;
    // Marked before the items are made, and also when the node is already gone, so a submenu is
    // tried once and showing its parent again does not append the items twice.
    pending->filled = true;
    if (const auto node = pending->node.lock()) fill_items(GTK_MENU_SHELL(menu), *node, pending->context);
}

// A menu that is shown makes the widgets of the submenus it lists, one level ahead of the
// screen, so that each submenu is whole before it can open.
void fill_listed_submenus(GtkWidget* shell) {
    const GListPtr children(gtk_container_get_children(GTK_CONTAINER(shell)));
    for (GList* l = children.get(); l; l = l->next) {
        if (!GTK_IS_MENU_ITEM(l->data)) continue;
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data))) fill_submenu(submenu);
    }
}

void fill_items(GtkMenuShell* shell, const resources::MenuNode& node, const MenuContext& context) {
    // Only the items of this menu: a submenu's own widgets wait until the menu that lists it
    // is shown. A page's menu can list thousands of entries in submenus that nobody opens,
    // and every GTK menu made costs a window of its own.
    for (const auto& item : node.items()) {
        // A separator has no text, accelerator or handler, so none of the steps below apply to it.
        if (item->predefined() == resources::PredefinedItem::separator) {
            GtkWidget* separator = gtk_separator_menu_item_new();
            gtk_widget_show(separator);
            gtk_menu_shell_append(shell, separator);
            continue;
        }
        GtkWidget* widget = item_widget(*item, GTK_WIDGET(shell));
        gtk_widget_set_sensitive(widget, item->enabled());
        if (const auto& accelerator = item->accelerator()) {
            if (const auto combination = key_combination(*accelerator)) {
                if (GtkAccelLabel* label = accel_label(widget)) {
                    // This only draws the key combination beside the text. The key itself works
                    // through connect_accelerators, which a pop-up does without.
                    gtk_accel_label_set_accel(label, combination->key, combination->modifiers);
                }
            }
        }
        gtk_widget_show_all(widget);
        if (item->kind() == MenuItemKind::submenu) {
            GtkWidget* submenu = gtk_menu_new();
            // The submenu owns this record: GObject calls the deleter when the widget's data is
            // cleared. The weak pointer is to the item itself, which is also the node that lists
            // the submenu's entries.
            g_object_set_data_full(G_OBJECT(submenu), pending_key,
                                   new PendingSubmenu{std::weak_ptr<const resources::MenuNode>(item), context},
                                   [](gpointer data) { delete static_cast<PendingSubmenu*>(data); });
            // When this submenu is shown, the submenus it lists are filled, which keeps the
            // widgets one level ahead of the user.
            g_signal_connect(submenu, "show",
                             G_CALLBACK(+[](GtkWidget* shown, gpointer) { fill_listed_submenus(shown); }), nullptr);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        } else {
            // Submenu items get no such handler, since opening a submenu is not a choice. The
            // connection owns the binding and frees it through free_menu_item_binding.
            g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                                  new MenuItemBinding{item, context.activated, context.alive}, free_menu_item_binding,
                                  GConnectFlags(0));
        }
        gtk_menu_shell_append(shell, widget);
    }
}

// An accelerator's binding: the item it chooses, while it is still enabled.
struct AcceleratorBinding {
    MenuItemBinding item;
};

// Whether the item is enabled is read again at the key press, as it may have been disabled since
// the accelerator was connected. FALSE tells GTK that the key was not handled here, so it can go
// on to other handlers.
gboolean on_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    const auto& binding = static_cast<const AcceleratorBinding*>(data)->item;
    const auto item = binding.item.lock();
    if (!item || !item->enabled()) return FALSE;
    binding.activate();
    return TRUE;
}

// Every item's accelerator, reached through enabled submenus only (a disabled submenu's
// items cannot be chosen), each distinct item once however often it is listed.
void connect_accelerators(GtkAccelGroup* accelerators, const resources::MenuNode& root, const MenuContext& context) {
    // Besides dropping repeated items, this set ends the walk if a submenu is listed somewhere
    // below itself.
    std::set<const resources::MenuNode*> seen;
    std::vector<const resources::MenuNode*> stack{&root};
    while (!stack.empty()) {
        const resources::MenuNode* node = stack.back();
        stack.pop_back();
        for (const auto& item : node->items()) {
            // A disabled submenu is never walked, so its items are not marked as seen on its
            // account. An item that is also listed in an enabled submenu is still found there.
            if (!seen.insert(item.get()).second || !item->enabled()) continue;
            if (item->kind() == MenuItemKind::submenu) {
                stack.push_back(item.get());
                continue;
            }
            const auto& accelerator = item->accelerator();
            if (!accelerator) continue;
            const auto combination = key_combination(*accelerator);
            if (!combination) continue;
            // The closure starts with a floating reference that the accelerator group takes over.
            // The binding is deleted when the closure is finalized, so it lives as long as the
            // connection can fire.
            GClosure* closure =
                g_cclosure_new(G_CALLBACK(on_accelerator),
                               new AcceleratorBinding{MenuItemBinding{item, context.activated, context.alive}},
                               [](gpointer data, GClosure*) { delete static_cast<AcceleratorBinding*>(data); });
            gtk_accel_group_connect(accelerators, combination->key, combination->modifiers, GTK_ACCEL_VISIBLE, closure);
        }
    }
}

}  // namespace

// The accelerators are collected from the model and not from the widgets, because items in deeper
// submenus have no widgets yet but their keys must already work. A null group means that the keys
// are shown but not connected.
void fill_menu_shell(GtkMenuShell* shell, const resources::MenuNode& node, std::shared_ptr<const Activated> activated,
                     std::weak_ptr<const bool> alive, GtkAccelGroup* accelerators) {
    const MenuContext context{std::move(activated), std::move(alive)};
    fill_items(shell, node, context);
    fill_listed_submenus(GTK_WIDGET(shell));
    if (accelerators) connect_accelerators(accelerators, node, context);
}

GtkMenuPresenter::~GtkMenuPresenter() {
    close_popup();
    if (bar_) {
        if (bar_->accelerators && bar_->window.get()) {
            gtk_window_remove_accel_group(GTK_WINDOW(bar_->window.get()), bar_->accelerators.get());
        }
    }
}

// Does nothing harmful when no pop-up is open. The signals go first, so that destroying the menu
// cannot call back into the "deactivate" handler, and the model goes last, because the widgets
// refer to its items weakly.
void GtkMenuPresenter::close_popup() {
    popup_signals_.clear();
    if (popup_) gtk_widget_destroy(popup_.get());
    popup_.reset();
    popup_model_.reset();
}

// The window is checked before the old pop-up is closed, so a call refused for an unknown or
// hidden window leaves an open menu as it was.
Result<Unit> GtkMenuPresenter::popup(std::vector<desktop::MenuItemDescription> menu, std::string_view window_label,
                                     std::optional<desktop::MenuPosition> position, desktop::MenuChoice chosen) {
    MainWindow* main = windows_(window_label);
    if (!main) return menu_failure(text::Failure::menu_over_other_window);
    GtkWidget* toplevel = GTK_WIDGET(main->gtk_window());
    GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
    if (!gdk_window || !gtk_widget_get_mapped(toplevel)) {
        return menu_failure(text::Failure::menu_window_hidden);
    }

    close_popup();
    GtkWidget* widget = gtk_menu_new();
    // The presenter's own reference keeps the pointer valid even if GTK destroys the menu first.
    popup_ = GObjectPtr<GtkWidget>::retain(widget);
    // The widgets see their items weakly: the model lives as long as the pop-up.
    popup_model_ = menu_model(menu);
    // Each item is shown as it is made; showing all at once would open every submenu's widgets.
    fill_menu_shell(GTK_MENU_SHELL(widget), *popup_model_, reporting_ids(std::move(chosen)), alive_.watcher());
    gtk_widget_show(widget);
    gtk_menu_attach_to_widget(GTK_MENU(widget), toplevel, nullptr);
    popup_signals_.emplace_back(
        widget, "deactivate",
        +[](GtkMenuShell*, gpointer self) {
            // Destroyed on the next turn: the item that closed the menu is still being activated.
            auto* presenter = static_cast<GtkMenuPresenter*>(self);
            // One cleanup is enough, even if the menu reports "deactivate" again before the idle
            // callback has run.
            if (presenter->popup_cleanup_) return;
            presenter->popup_cleanup_.reset(g_idle_add(
                +[](gpointer data) -> gboolean {
                    auto* owner = static_cast<GtkMenuPresenter*>(data);
                    // Returning G_SOURCE_REMOVE ends this source, so the holder is told beforehand
                    // that its id is spent; removing the id again later would hit a source that no
                    // longer exists.
                    owner->popup_cleanup_.ended();
                    owner->close_popup();
                    return G_SOURCE_REMOVE;
                },
                self));
        },
        this);

    // GTK anchors a pop-up at a rectangle of a window; without a position that is the
    // pointer's place over the window.
    GdkRectangle anchor{0, 0, 1, 1};
    if (position) {
        // Clamping comes before rounding so that the result fits an int: 3e9 becomes 1000000,
        // while 10.6 simply becomes 11.
        anchor.x = static_cast<int>(std::lround(std::clamp(position->x, -1e6, 1e6)));
        anchor.y = static_cast<int>(std::lround(std::clamp(position->y, -1e6, 1e6)));
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
        // With no seat or pointer the anchor stays at the window's top left corner.
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
            gdk_window_get_device_position(gdk_window, pointer, &anchor.x, &anchor.y, nullptr);
        }
    }
    gtk_menu_popup_at_rect(GTK_MENU(widget), gdk_window, &anchor, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
    // The call above returns no result, so the menu's visibility is read instead. A menu that is
    // not visible is torn down before the failure is reported, so that no unseen pop-up is left
    // behind.
    if (!gtk_widget_get_visible(widget)) {
        close_popup();
        return menu_failure(text::Failure::menu_pointer_held);
    }
    return Unit{};
}

// No menu at all takes the bar away, whereas an empty list still builds a bar without items. An
// unknown window changes nothing. There is a single bar, so setting a menu for another window
// removes the one set before.
void GtkMenuPresenter::set_window_menu(std::string_view window_label,
                                       std::optional<std::vector<desktop::MenuItemDescription>> menu,
                                       desktop::MenuChoice chosen) {
    MainWindow* main = windows_(window_label);
    if (!main) return;
    if (bar_) {
        remove_bar(*bar_);
        bar_.reset();
    }
    if (!menu) return;

    GtkWindow* gtk_window = main->gtk_window();
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(gtk_window));
    // The box from an earlier call is used again. It stays in the window when a bar is removed, so
    // the web view has to be moved only the first time.
    GtkWidget* box = GTK_IS_BOX(child) ? child : nullptr;
    if (!box) {
        // The web view moves into a box, below the bar. It is kept alive across the move.
        const auto view = GObjectPtr<GtkWidget>::retain(GTK_WIDGET(main->web_view()));
        gtk_container_remove(GTK_CONTAINER(gtk_window), view.get());
        box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_end(GTK_BOX(box), view.get(), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(gtk_window), box);
        gtk_widget_show(box);
    }

    bar_ = std::make_unique<MenuBar>();
    bar_->model = menu_model(*menu);
    bar_->activated = reporting_ids(std::move(chosen));
    bar_->window.reset(GTK_WIDGET(gtk_window));
    bar_->box.reset(box);
    rebuild(*bar_);
}

// Leaves the model, the box and the activation callback in place, which is what lets rebuild call
// this first and then make the bar anew from the same record.
void GtkMenuPresenter::remove_bar(MenuBar& bar) {
    if (GtkWidget* old = bar.bar.get()) gtk_widget_destroy(old);
    if (bar.accelerators && bar.window.get()) {
        gtk_window_remove_accel_group(GTK_WINDOW(bar.window.get()), bar.accelerators.get());
    }
    bar.accelerators.reset();
}

void GtkMenuPresenter::rebuild(MenuBar& bar) {
    remove_bar(bar);
    // Without a model, or once the window or the box is gone, the old bar is still removed but no
    // new one is made.
    if (!bar.model || !bar.window.get() || !bar.box.get()) return;
    bar.accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(GTK_WINDOW(bar.window.get()), bar.accelerators.get());
    GtkWidget* widget = gtk_menu_bar_new();
    fill_menu_shell(GTK_MENU_SHELL(widget), *bar.model, bar.activated, alive_.watcher(), bar.accelerators.get());
    gtk_box_pack_start(GTK_BOX(bar.box.get()), widget, FALSE, FALSE, 0);
    // Moves the new bar to the first place in the box, ahead of whatever was packed earlier.
    gtk_box_reorder_child(GTK_BOX(bar.box.get()), widget, 0);
    gtk_widget_show(widget);
    bar.bar.reset(widget);
}

void GtkMenuPresenter::show_about(std::string_view product_name, std::string_view version,
                                  std::string_view description) {
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(dialog);
    // GTK expects null-terminated text, which a string_view does not promise, hence the temporary
    // strings.
    gtk_about_dialog_set_program_name(about, std::string(product_name).c_str());
    gtk_about_dialog_set_version(about, std::string(version).c_str());
    gtk_about_dialog_set_comments(about, std::string(description).c_str());
    // The parent is the window that has the menu bar; without one the dialog opens with no parent.
    if (bar_ && bar_->window.get()) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(bar_->window.get()));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    // Swapped, so the dialog arrives as the first argument and gtk_widget_destroy can serve as the
    // handler. Any response closes the dialog, and this function returns without waiting for it.
    g_signal_connect_swapped(dialog, "response", G_CALLBACK(gtk_widget_destroy), dialog);
    gtk_widget_show(dialog);
}

}  // namespace dorvatak::gtk
