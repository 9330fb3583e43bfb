#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

#include "navigation/foreign_origin_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The slim bar above a window's web view while it shows another site, or a notice. It shows what
// the core decided and reports the button; it decides nothing.
class ForeignOriginBarWidget {
public:
    explicit ForeignOriginBarWidget(std::function<void()> on_back);
    ~ForeignOriginBarWidget();
    ForeignOriginBarWidget(const ForeignOriginBarWidget&) = delete;
    ForeignOriginBarWidget& operator=(const ForeignOriginBarWidget&) = delete;

    GtkWidget* widget() const { return box_; }
    // Shows `bar`, or hides the bar when there is none.
    void show(const std::optional<navigation::ForeignOriginBar>& bar);

private:
    static void on_clicked(GtkButton*, gpointer self);

    GtkWidget* box_ = nullptr;
    // Ours for as long as the bar lives, wherever the window puts the box.
    GObjectPtr<GtkWidget> box_reference_;
    GtkWidget* button_ = nullptr;
    GtkWidget* icon_ = nullptr;
    GtkWidget* label_ = nullptr;
    std::function<void()> on_back_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
