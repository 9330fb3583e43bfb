#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/tray_appearance.hpp"

namespace dorvatak::gtk {

// A status icon in an XEmbed system tray (GtkStatusIcon), for X sessions whose panel speaks
// no status notifier protocol. It cannot show a text beside the icon: the title goes into
// its accessible title only, and the tooltip stays what it is. The right mouse button
// opens the menu, and the left one too while the appearance says so.
class XembedStatusIcon {
public:
    // `embedding_changed` hears when a system tray takes the icon in or lets it go.
    XembedStatusIcon(const TrayAppearance& appearance, std::function<void()> menu_requested,
                     std::function<void()> embedding_changed);
    ~XembedStatusIcon();
    XembedStatusIcon(const XembedStatusIcon&) = delete;
    XembedStatusIcon& operator=(const XembedStatusIcon&) = delete;

    // Shows what the appearance holds now, or hides the icon when `active` is false (a
    // status notifier host shows the tray instead) or the tray is set invisible.
    void update(bool active);
    // Whether a system tray has taken the icon in and shows it.
    bool embedded() const;

private:
    static void on_click(GtkStatusIcon*, gpointer self);
    static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
    static void on_embedded(GtkStatusIcon*, GParamSpec*, gpointer self);

    const TrayAppearance& appearance_;
    std::function<void()> menu_requested_;
    std::function<void()> embedding_changed_;
    GObjectPtr<GtkStatusIcon> icon_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
