#include "platform/gtk/foreign_origin_bar.hpp"

#include <string>

#include "text/texts.hpp"

namespace dorvatak::gtk {

ForeignOriginBarWidget::ForeignOriginBarWidget(std::function<void()> on_back) : on_back_(std::move(on_back)) {
    box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    box_reference_ = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(box_)));
    gtk_widget_set_name(box_, "dorvatak-foreign-origin-bar");
    gtk_container_set_border_width(GTK_CONTAINER(box_), 4);
    // The way back comes first, where the eye starts, as a browser's back button does.
    // The button takes the window back to the application's start address.
    const std::string back_label(text::text(text::Key::back_to_application));
    GtkWidget* button = gtk_button_new_with_label(back_label.c_str());
    button_ = button;
    gtk_button_set_image(GTK_BUTTON(button),
                         gtk_image_new_from_icon_name("go-previous-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
    icon_ = gtk_image_new();
    label_ = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    gtk_box_pack_start(GTK_BOX(box_), button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), icon_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), label_, TRUE, TRUE, 0);
    gtk_widget_show_all(box_);
    gtk_widget_set_no_show_all(box_, TRUE);
    gtk_widget_hide(box_);
    signals_.emplace_back(button, "clicked", &ForeignOriginBarWidget::on_clicked, this);
}

ForeignOriginBarWidget::~ForeignOriginBarWidget() {
    // The button's handler goes before the box that holds the button.
    signals_.clear();
}

void ForeignOriginBarWidget::show(const std::optional<navigation::ForeignOriginBar>& bar) {
    if (!bar) {
        gtk_widget_hide(box_);
        return;
    }
    const char* icon = bar->failed   ? "dialog-error-symbolic"
                       : bar->secure ? "channel-secure-symbolic"
                                     : "channel-insecure-symbolic";
    gtk_image_set_from_icon_name(GTK_IMAGE(icon_), bar->notice ? "dialog-information-symbolic" : icon,
                                 GTK_ICON_SIZE_BUTTON);
    // A notice over the application has nothing to go back from.
    gtk_widget_set_visible(button_, !bar->notice);
    gtk_label_set_text(GTK_LABEL(label_), bar->text.c_str());
    gtk_widget_set_tooltip_text(label_, bar->text.c_str());
    gtk_widget_show(box_);
}

void ForeignOriginBarWidget::on_clicked(GtkButton*, gpointer opaque) {
    auto* self = static_cast<ForeignOriginBarWidget*>(opaque);
    if (self->on_back_) self->on_back_();
}

}  // namespace dorvatak::gtk
