/*
 * Mirrors a TrayAppearance onto a GtkStatusIcon and passes its clicks and its embedding on to two
 * callbacks. The appearance is held by reference and must outlive this object; changes to its
 * image and texts reach the tray with the next update(), while a click reads the left-button
 * setting as it is at that moment.
 */
#include "platform/gtk/tray/xembed_status_icon.hpp"

namespace dorvatak::gtk {

// GtkStatusIcon is deprecated because Wayland has no XEmbed; on X11 it is still the only
// way into a system tray of that kind.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

XembedStatusIcon::XembedStatusIcon(const TrayAppearance& appearance, std::function<void()> menu_requested,
                                   std::function<void()> embedding_changed)
    : appearance_(appearance),
      menu_requested_(std::move(menu_requested)),
      embedding_changed_(std::move(embedding_changed)),
      icon_(GObjectPtr<GtkStatusIcon>::adopt(gtk_status_icon_new())) {
    // A new GtkStatusIcon is visible by default; this one stays hidden until the first update()
    // has given it an image.
    gtk_status_icon_set_visible(icon_.get(), FALSE);
    signals_.emplace_back(icon_.get(), "activate", &XembedStatusIcon::on_click, this);
    signals_.emplace_back(icon_.get(), "popup-menu", &XembedStatusIcon::on_popup, this);
    signals_.emplace_back(icon_.get(), "notify::embedded", &XembedStatusIcon::on_embedded, this);
}

XembedStatusIcon::~XembedStatusIcon() {
    // The handlers get a plain `this`, so they are disconnected before hiding the icon can set off
    // a notification.
    signals_.clear();
    gtk_status_icon_set_visible(icon_.get(), FALSE);
}

void XembedStatusIcon::update(bool active) {
    GtkStatusIcon* icon = icon_.get();
    const auto pixbuf = appearance_.icon.pixbuf();
    if (pixbuf) {
        gtk_status_icon_set_from_pixbuf(icon, pixbuf.get());
    } else {
        gtk_status_icon_set_from_icon_name(icon, "image-missing");
    }
    // A null text removes the tooltip.
    gtk_status_icon_set_tooltip_text(icon, appearance_.tooltip.empty() ? nullptr : appearance_.tooltip.c_str());
    gtk_status_icon_set_title(icon, appearance_.title.c_str());
    gtk_status_icon_set_name(icon, appearance_.id.c_str());
    gtk_status_icon_set_visible(icon, active && appearance_.visible);
}

bool XembedStatusIcon::embedded() const {
    // Both are needed: an icon that was hidden on purpose does not count as shown.
    return gtk_status_icon_get_visible(icon_.get()) && gtk_status_icon_is_embedded(icon_.get());
}

void XembedStatusIcon::on_click(GtkStatusIcon*, gpointer self) {
    auto* icon = static_cast<XembedStatusIcon*>(self);
    if (icon->appearance_.menu_on_left_click && icon->menu_requested_) icon->menu_requested_();
}

void XembedStatusIcon::on_popup(GtkStatusIcon*, guint, guint, gpointer self) {
    auto* icon = static_cast<XembedStatusIcon*>(self);
    if (icon->menu_requested_) icon->menu_requested_();
}

// Tells only that the state changed; the listener asks embedded() for the new one.
void XembedStatusIcon::on_embedded(GtkStatusIcon*, GParamSpec*, gpointer self) {
    auto* icon = static_cast<XembedStatusIcon*>(self);
    if (icon->embedding_changed_) icon->embedding_changed_();
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace dorvatak::gtk
